// Applies the navigation policy to a web view: WebKit asks before every navigation of
// every frame and before every new window, and the answer is decided here.
#include "shell/navigation_policy.hpp"
#include "shell/shell_impl.hpp"

namespace pendrel::shell {
namespace {

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  auto& shell = *static_cast<Shell::Impl*>(data);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  NavigationRequest request;
  request.uri = uri ? uri : "";
  request.link_click =
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  request.user_gesture = webkit_navigation_action_is_user_gesture(action) != FALSE;
  request.new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;

  // In the test build the driver loads addresses into the window: loads that
  // are neither a click nor a gesture pass there (and in that build only).
  if (shell.automation && shell.automation->driver_loads_addresses && !request.link_click &&
      !request.user_gesture && !request.new_window) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  const std::string origin = std::string(kScheme) + "://" + kSchemeHost;
  switch (decide_navigation(request, origin)) {
    case NavigationVerdict::allow:
      webkit_policy_decision_use(decision);
      return TRUE;
    case NavigationVerdict::open_outside:
      webkit_policy_decision_ignore(decision);
      open_through_link_opener(shell, request.uri);
      return TRUE;
    case NavigationVerdict::ignore:
      webkit_policy_decision_ignore(decision);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

void open_through_link_opener(Shell::Impl& shell, const std::string& uri) {
  if (!shell.handler) return;
  bridge::BridgeCall call;
  call.command = "open_external_url";
  Json args = Json::object();
  args["url"] = uri;
  call.args_json = to_compact_json(args);
  call.reply = [](CommandResult) {};
  shell.handler(call);
}

void connect_navigation_policy(WebKitWebView* view, Shell::Impl& shell) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &shell);
}

}  // namespace pendrel::shell
