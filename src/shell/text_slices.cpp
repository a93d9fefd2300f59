// Gathers the slices of a large text sent by the page into one buffer.
#include "shell/text_slices.hpp"

#include <algorithm>
#include <memory>

namespace pendrel::shell {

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
  auto owner = std::make_shared<std::string>(std::move(it->bytes));
  const bool whole = it->slices == count;
  texts_.erase(it);
  if (!whole) return std::nullopt;
  bridge::TextArg t;
  t.size = owner->size();
  t.data = std::shared_ptr<const char>(owner, owner->data());
  return t;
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
