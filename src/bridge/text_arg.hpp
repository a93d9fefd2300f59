// One text argument of a bridge call, carried apart from the JSON arguments.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace pendrel::bridge {

// A top-level text argument as the page gave it, in UTF-8, in the buffer the
// shell received it in: a large document crosses without being escaped,
// copied or parsed again.
struct TextArg {
  std::string name;
  std::shared_ptr<const char> data;
  size_t size = 0;
  std::string_view view() const { return {data.get(), size}; }
};

}  // namespace pendrel::bridge
