// workspace.json in the data directory: handed back verbatim at load (a
// document with huge texts with those apart, see stored_document.hpp), and
// replaced whole (written aside, then renamed) at every save, saves in order.
#pragma once

#include <asio/awaitable.hpp>
#include <string>
#include <string_view>

#include "text/json.hpp"

namespace pendrel::workspace {

asio::awaitable<CommandResult> load_workspace_state();
// The text must stay alive until the save has answered.
asio::awaitable<CommandResult> save_workspace_state(std::string_view state_json);

}  // namespace pendrel::workspace
