// Gathers the slices of a large text sent by the page into one buffer, and
// holds the large texts of answers until the page has fetched them.
#include "shell/text_slices.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace pendrel::shell {

namespace {

constexpr size_t kBufferStep = size_t{1} << 20;

size_t round_up(size_t n, size_t step) { return (n + step - 1) / step * step; }

}  // namespace

SliceAssembler::Buffer::~Buffer() {
  if (data_ != nullptr) munmap(data_, capacity_);
}

void SliceAssembler::Buffer::append(std::string_view bytes) {
  if (bytes.empty()) return;
  if (bytes.size() > capacity_ - size_) {
    // Pages not yet written cost address space only, so doubling is free.
    const size_t want = round_up(std::max(size_ + bytes.size(), capacity_ * 2), kBufferStep);
    void* p = data_ == nullptr
                  ? mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                  : mremap(data_, capacity_, want, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<char*>(p);
    capacity_ = want;
  }
  std::memcpy(data_ + size_, bytes.data(), bytes.size());
  size_ += bytes.size();
}

bridge::TextArg SliceAssembler::Buffer::release() && {
  bridge::TextArg t;
  t.size = size_;
  if (data_ == nullptr) {
    // Nothing came: an empty text, owned by no mapping.
    t.data = std::shared_ptr<const char>(new char[1]{}, std::default_delete<char[]>());
    return t;
  }
  const size_t capacity = capacity_;
  t.data = std::shared_ptr<const char>(
      data_, [capacity](const char* p) { munmap(const_cast<char*>(p), capacity); });
  data_ = nullptr;
  size_ = capacity_ = 0;
  return t;
}

std::list<SliceAssembler::Text>::iterator SliceAssembler::find(uint64_t id) {
  for (auto it = texts_.begin(); it != texts_.end(); ++it)
    if (it->id == id) return it;
  return texts_.end();
}

bool SliceAssembler::add(uint64_t id, uint64_t index, std::span<const std::string_view> parts) {
  auto it = find(id);
  if (index == 0) {
    if (it != texts_.end()) texts_.erase(it);
    if (texts_.size() >= kMaxPending) texts_.pop_front();
    texts_.push_back(Text{id, 0, {}});
    it = std::prev(texts_.end());
  } else if (it == texts_.end() || it->slices != index) {
    if (it != texts_.end()) texts_.erase(it);
    return false;
  }
  for (auto part : parts) it->bytes.append(part);
  ++it->slices;
  return true;
}

std::optional<bridge::TextArg> SliceAssembler::take(uint64_t id, uint64_t count) {
  auto it = find(id);
  if (it == texts_.end()) return std::nullopt;
  Buffer bytes = std::move(it->bytes);
  const bool whole = it->slices == count;
  texts_.erase(it);
  if (!whole) return std::nullopt;
  return std::move(bytes).release();
}

std::pair<uint64_t, uint64_t> SliceStore::put(std::string text) {
  Text t;
  t.bytes = std::move(text);
  const size_t size = t.bytes.size();
  size_t at = 0;
  do {
    size_t end = std::min(size, at + slice_bytes_);
    // Back off to the start of a UTF-8 sequence, unless that leaves nothing.
    size_t cut = end;
    while (cut < size && cut > at && (static_cast<unsigned char>(t.bytes[cut]) & 0xC0) == 0x80)
      --cut;
    if (cut > at) end = cut;
    t.ends.push_back(end);
    at = end;
  } while (at < size);
  const uint64_t id = ++last_id_;
  const uint64_t count = t.ends.size();
  texts_.emplace(id, std::move(t));
  return {id, count};
}

std::optional<std::string> SliceStore::slice(uint64_t id, uint64_t index) {
  auto it = texts_.find(id);
  if (it == texts_.end() || index >= it->second.ends.size()) return std::nullopt;
  const auto& t = it->second;
  const size_t begin = index == 0 ? 0 : t.ends[index - 1];
  std::string out = t.bytes.substr(begin, t.ends[index] - begin);
  if (index + 1 == t.ends.size()) texts_.erase(it);
  return out;
}

}  // namespace pendrel::shell
