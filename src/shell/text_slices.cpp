// Gathers the slices of a large text sent by the page into one buffer.
#include "shell/text_slices.hpp"

#include <memory>

namespace pendrel::shell {

std::list<SliceAssembler::Text>::iterator SliceAssembler::find(uint64_t id) {
  for (auto it = texts_.begin(); it != texts_.end(); ++it)
    if (it->id == id) return it;
  return texts_.end();
}

bool SliceAssembler::add(uint64_t id, uint64_t index, std::string_view slice) {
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
  it->bytes.append(slice);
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

}  // namespace pendrel::shell
