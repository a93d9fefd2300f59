// The tray icon with its "show" and "quit" entries, and bringing window
// "main" forward from the tray or from a later start.
#pragma once

#include <string>
#include <vector>

#include "shell/shell.hpp"

namespace pendrel::startup {

// The shell's set-up hook.
shell::Status setup_tray(shell::Shell& shell);
void handle_tray_menu(const std::string& item_id);
void handle_tray_click(const shell::TrayEvent& event);
// Called by the single-instance service when a later start hands over.
void handle_second_instance(std::vector<std::string> args, std::string cwd);
void reveal_main_window();
// The shell the handlers act on; set as soon as it is built.
void use_shell(shell::Shell* shell);

}  // namespace pendrel::startup
