// Large texts cross the bridge in slices, each in a message of its own, so that
// neither process's main thread is held up by moving a whole document at once.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge/text_arg.hpp"

namespace pendrel::shell {

// Puts together the texts the page sends in slices, each under an id the page
// chose, until the call that names them takes them whole.
class SliceAssembler {
 public:
  // The bytes of one text being gathered, in pages mapped for it alone: growing
  // moves the mapping, never copies what came before (a 100 MB document would
  // otherwise be copied whole, in one message, each time its buffer doubled),
  // and a taken text gives its pages back to the system when it is let go.
  class Buffer {
   public:
    Buffer() = default;
    Buffer(Buffer&& other) noexcept { swap(other); }
    Buffer& operator=(Buffer&& other) noexcept {
      Buffer(std::move(other)).swap(*this);
      return *this;
    }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer();
    void append(std::string_view bytes);
    std::string_view view() const { return {data_, size_}; }
    // The bytes as a text argument that owns them.
    bridge::TextArg release() &&;

   private:
    void swap(Buffer& other) noexcept {
      std::swap(data_, other.data_);
      std::swap(size_, other.size_);
      std::swap(capacity_, other.capacity_);
    }
    char* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
  };

  // Slice 0 starts text `id` afresh; every later slice must be the next one.
  // Any other slice drops what was gathered under `id` and is refused (false).
  // A slice may come in parts (the pieces the page made the text of), which
  // are appended in order as they are.
  bool add(uint64_t id, uint64_t index, std::span<const std::string_view> parts);
  bool add(uint64_t id, uint64_t index, std::string_view slice) {
    return add(id, index, std::span<const std::string_view>(&slice, 1));
  }
  // The whole text of `id`, once exactly `count` slices have come; nothing (and
  // the text dropped) otherwise. A text is taken once.
  std::optional<bridge::TextArg> take(uint64_t id, uint64_t count);
  size_t pending() const { return texts_.size(); }
  void clear() { texts_.clear(); }

  // Texts a page left unfinished (it was reloaded half-way) are not kept beyond
  // this many; starting one more drops the oldest.
  static constexpr size_t kMaxPending = 8;

 private:
  struct Text {
    uint64_t id;
    uint64_t slices;
    Buffer bytes;
  };
  std::list<Text>::iterator find(uint64_t id);
  std::list<Text> texts_;
};

// The large texts of answers, held until the page has fetched them slice by
// slice. Slices end only between whole UTF-8 sequences.
class SliceStore {
 public:
  explicit SliceStore(size_t slice_bytes = kSliceBytes) : slice_bytes_(slice_bytes) {}
  // Keeps `text`; answers its id and how many slices it has.
  std::pair<uint64_t, uint64_t> put(std::string text);
  // Slice `index` of text `id`; the text is dropped once its last slice is out.
  std::optional<std::string> slice(uint64_t id, uint64_t index);
  // A page that starts afresh fetches nothing it was owed before.
  void clear() { texts_.clear(); }
  size_t pending() const { return texts_.size(); }

  // Bytes in one slice of an answer; longer texts of an answer go this way.
  static constexpr size_t kSliceBytes = size_t{1} << 19;

 private:
  struct Text {
    std::string bytes;
    std::vector<size_t> ends;  // where each slice ends
  };
  size_t slice_bytes_;
  uint64_t last_id_ = 0;
  std::map<uint64_t, Text> texts_;
};

}  // namespace pendrel::shell
