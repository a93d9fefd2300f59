#include "app/permissions.hpp"

namespace pendrel::app {

std::vector<std::string> main_window_permission_set() {
  std::vector<std::string> set;
  auto add = [&](const char* service, std::initializer_list<const char*> commands) {
    for (const char* c : commands)
      set.push_back(std::string(kServiceCommandPrefix) + service + "|" + c);
  };
  // Read-only queries of the core services.
  add("app", {"name", "version", "identifier"});
  add("window", {"title", "is_visible", "is_minimized", "is_maximized", "is_focused",
                 "is_resizable", "is_decorated", "inner_size", "outer_size", "inner_position",
                 "outer_position", "scale_factor"});
  add("webview", {"url"});
  // The five window actions.
  add("window", {"hide", "show", "minimize", "unminimize", "set_focus"});
  // Desktop notifications and the key-value store, whole.
  add("notification", {"is_permission_granted", "request_permission", "notify"});
  add("store",
      {"set", "get", "has", "delete", "clear", "reset", "keys", "values", "entries", "length"});
  return set;
}

}  // namespace pendrel::app
