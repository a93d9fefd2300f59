// WebDriver automation, linked only into the test build of the executable:
// the shipped build has no code that allows automation on its web context.
#include "shell/automation.hpp"

#include "app/identity.hpp"
#include "shell/shell_impl.hpp"

namespace pendrel::shell {
namespace {

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer) {
  Shell::Impl* s = current_shell();
  if (!s) return nullptr;
  auto it = s->views.find(s->context.main_window.label);
  return it == s->views.end() ? nullptr : it->second;
}

void on_view_close(WebKitWebView*, gpointer) {
  if (Shell::Impl* s = current_shell(); s && s->owner) s->owner->exit(0);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, app::kProductName);
  webkit_application_info_set_version(info, 1, 0, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), nullptr);
  if (Shell::Impl* s = current_shell()) {
    for (auto& [label, view] : s->views)
      g_signal_connect(view, "close", G_CALLBACK(on_view_close), nullptr);
  }
}

void on_context(WebKitWebContext* context, Shell::Impl&) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), nullptr);
}

const AutomationHooks kHooks{on_context, true};

}  // namespace

const AutomationHooks* webdriver_automation() { return &kHooks; }

}  // namespace pendrel::shell
