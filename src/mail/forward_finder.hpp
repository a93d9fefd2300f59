// Repeated searches for one fixed needle from positions that never go back:
// the answer to one search also answers every later search that starts at or
// before it, so a run of searches over a text costs a single pass instead of
// one pass each.
#pragma once

#include <cstddef>
#include <string_view>

namespace pendrel::mail {

class ForwardFinder {
 public:
  ForwardFinder(std::string_view haystack, std::string_view needle)
      : haystack_(haystack), needle_(needle) {}

  // The first occurrence at or after `from`, or npos; correct from any start,
  // cheap when starts do not decrease.
  size_t find(size_t from) {
    if (!searched_ || from < searched_from_ ||
        (found_ != std::string_view::npos && from > found_)) {
      found_ = haystack_.find(needle_, from);
      searched_from_ = from;
      searched_ = true;
    }
    return found_;
  }

 private:
  std::string_view haystack_, needle_;
  bool searched_ = false;
  size_t searched_from_ = 0;
  size_t found_ = std::string_view::npos;
};

}  // namespace pendrel::mail
