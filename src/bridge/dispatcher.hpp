// The command dispatcher: matches the thirteen application commands by name and
// starts each call as a detached task on the runtime, where its arguments are
// decoded and the serving command runs.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bridge/text_arg.hpp"
#include "text/json.hpp"

namespace pendrel::bridge {

struct BridgeCall {
  std::string command;
  // The argument object as JSON text; parsed inside the task, never on the
  // main loop. Ignored when `bytes` is set.
  std::string args_json;
  // A raw byte payload the call carried instead of JSON arguments.
  std::optional<std::string> bytes;
  // Answers the page exactly once; may be called from any thread.
  std::function<void(CommandResult)> reply;
  // Text arguments kept out of `args_json`; they count as its string keys.
  std::vector<TextArg> texts;
};

// True when the name is one of the thirteen commands: the call has been moved
// into a task that will answer it. False leaves the call untouched for the
// shell to answer with command_not_found_text().
bool dispatch_command(BridgeCall& call);

std::string command_not_found_text(const std::string& name);

// Workspace saves dispatched and not yet answered: a quit waits for them (a
// while at most), so the last change the page sent reaches the disk.
size_t saves_in_flight();

}  // namespace pendrel::bridge
