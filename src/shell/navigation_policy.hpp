// Where the web view may go. The page never leaves its own origin: a navigation of any
// frame elsewhere is refused, and a user's click on a web or mail link is handed to
// the link opener instead, so links open in the desktop's browser or mail program.
#pragma once

#include <string>
#include <string_view>

namespace pendrel::shell {

struct NavigationRequest {
  std::string uri;
  bool link_click = false;    // the navigation follows a click on a link
  bool user_gesture = false;  // the user, not a script, caused it
  bool new_window = false;    // it asks for a new window
};

enum class NavigationVerdict { allow, ignore, open_outside };

// `page_origin` is the page's own scheme and host, such as "pendrel://app".
NavigationVerdict decide_navigation(const NavigationRequest& request, std::string_view page_origin);

// Links the link opener accepts: web and mail links.
bool is_outside_link(std::string_view uri);

}  // namespace pendrel::shell
