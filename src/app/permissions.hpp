// The shell's own service commands and which of them the page of window
// "main" may call: the read-only queries of the core services, everything of
// the notification and store services, and five window actions.
#pragma once

#include <string>
#include <vector>

namespace pendrel::app {

// Service commands are named "shell:{service}|{command}"; the prefix keeps
// them apart from the application's commands, which never need a permission.
inline constexpr const char* kServiceCommandPrefix = "shell:";

std::vector<std::string> main_window_permission_set();

}  // namespace pendrel::app
