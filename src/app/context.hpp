// The application context: identity, the one window "main" with its start
// page and permission set, the window icon and the embedded page. Built once
// per process before the event loop runs; nothing in it is read at run time.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace pendrel::app {

struct WindowConfig {
  std::string label;
  std::string title;
  std::string start_page;  // key of the embedded assets, without the leading "/"
  int width = 0, height = 0;
  int min_width = 0, min_height = 0;
  bool resizable = true;
};

struct AppContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  WindowConfig main_window;
  std::span<const unsigned char> window_icon_rgba;  // 32 x 32
  int window_icon_side = 32;
  // The shell's own service commands the page of window "main" may call.
  std::vector<std::string> main_window_permissions;
  // Sent with every page response.
  std::string content_security_policy;
};

AppContext build_context();

}  // namespace pendrel::app
