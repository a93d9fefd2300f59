#include "shell/navigation_policy.hpp"

namespace pendrel::shell {
namespace {

bool on_origin(std::string_view uri, std::string_view origin) {
  if (!uri.starts_with(origin)) return false;
  const std::string_view rest = uri.substr(origin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

// The documents a frame of the page starts with: message frames are written from
// the page (about:srcdoc) and every frame begins empty (about:blank).
bool is_frame_document(std::string_view uri) {
  return uri == "about:srcdoc" || uri == "about:blank";
}

}  // namespace

bool is_outside_link(std::string_view uri) {
  return uri.starts_with("http://") || uri.starts_with("https://") || uri.starts_with("mailto:");
}

NavigationVerdict decide_navigation(const NavigationRequest& request,
                                    std::string_view page_origin) {
  const bool clicked = request.link_click && request.user_gesture;
  if (request.new_window) {
    return clicked && is_outside_link(request.uri) ? NavigationVerdict::open_outside
                                                   : NavigationVerdict::ignore;
  }
  // The page's own objects, such as a file it builds for the user to download.
  if (request.uri.starts_with("blob:") &&
      on_origin(std::string_view(request.uri).substr(5), page_origin)) {
    return NavigationVerdict::allow;
  }
  // A click opens a web or mail link outside and loads nothing in the view. The page
  // itself has no links to its own documents, so a click that would load one comes
  // from a message frame (a relative link resolves against the page's address) and
  // would replace the message with the page; the same for an empty document.
  if (clicked) {
    return is_outside_link(request.uri) ? NavigationVerdict::open_outside
                                        : NavigationVerdict::ignore;
  }
  if (on_origin(request.uri, page_origin)) return NavigationVerdict::allow;
  return is_frame_document(request.uri) ? NavigationVerdict::allow : NavigationVerdict::ignore;
}

}  // namespace pendrel::shell
