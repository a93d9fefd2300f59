// workspace.json in the data directory: handed back verbatim at load (a
// document with huge texts with those apart, see stored_document.hpp), and
// replaced whole (written aside, then renamed) at every save, saves in order.
#pragma once

#include <asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/json.hpp"

namespace pendrel::workspace {

// What a save may say beside its text. A save that names `save_id` lets the
// next one build on the file it wrote: that one names it as `kept_from` and
// sends only what changed, its text holding a NUL byte where each run of
// `kept` (offset, length, ...) of that file goes (see kept_runs.hpp). A save
// is refused, and nothing written, unless the file still is the one that save
// wrote, untouched since.
struct SaveOptions {
  std::optional<std::string> save_id;
  std::optional<std::string> kept_from;
  std::optional<std::vector<uint64_t>> kept;
};

asio::awaitable<CommandResult> load_workspace_state();
// The text must stay alive until the save has answered.
asio::awaitable<CommandResult> save_workspace_state(std::string_view state_json,
                                                    SaveOptions options = {});

}  // namespace pendrel::workspace
