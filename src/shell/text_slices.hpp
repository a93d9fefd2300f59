// Large texts cross the bridge in slices, each in a message of its own, so that
// neither process's main thread is held up by moving a whole document at once.
#pragma once

#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/text_arg.hpp"

namespace pendrel::shell {

// Puts together the texts the page sends in slices, each under an id the page
// chose, until the call that names them takes them whole.
class SliceAssembler {
 public:
  // Slice 0 starts text `id` afresh; every later slice must be the next one.
  // Any other slice drops what was gathered under `id` and is refused (false).
  bool add(uint64_t id, uint64_t index, std::string_view slice);
  // The whole text of `id`, once exactly `count` slices have come; nothing (and
  // the text dropped) otherwise. A text is taken once.
  std::optional<bridge::TextArg> take(uint64_t id, uint64_t count);
  size_t pending() const { return texts_.size(); }

  // Texts a page left unfinished (it was reloaded half-way) are not kept beyond
  // this many; starting one more drops the oldest.
  static constexpr size_t kMaxPending = 8;

 private:
  struct Text {
    uint64_t id;
    uint64_t slices;
    std::string bytes;
  };
  std::list<Text>::iterator find(uint64_t id);
  std::list<Text> texts_;
};

}  // namespace pendrel::shell
