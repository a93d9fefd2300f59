// WebDriver automation, linked only into the test build of the executable:
// the shipped build has no code that allows automation on its web context.
#include "shell/automation.hpp"

#include <cstdio>
#include <cstdlib>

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

// The entries of a menu as the tests name them: a stock entry by its action's nick,
// one of ours by its action's name, a submenu by its entries.
Json menu_entries(WebKitContextMenu* menu) {
  Json entries = Json::array();
  GEnumClass* actions = G_ENUM_CLASS(g_type_class_ref(WEBKIT_TYPE_CONTEXT_MENU_ACTION));
  for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
    if (webkit_context_menu_item_is_separator(item)) {
      entries.push_back("separator");
    } else if (WebKitContextMenu* submenu = webkit_context_menu_item_get_submenu(item)) {
      entries.push_back(menu_entries(submenu));
    } else if (auto action = webkit_context_menu_item_get_stock_action(item);
               action != WEBKIT_CONTEXT_MENU_ACTION_CUSTOM) {
      GEnumValue* value = g_enum_get_value(actions, action);
      entries.push_back(value ? value->value_nick : "unknown");
    } else {
      GAction* own = webkit_context_menu_item_get_gaction(item);
      entries.push_back(std::string("custom:") + (own ? g_action_get_name(own) : ""));
    }
  }
  g_type_class_unref(actions);
  return entries;
}

// One line per menu shown, to the file the test names.
void on_context_menu_shown(WebKitContextMenu* menu) {
  const char* path = std::getenv("PENDREL_CONTEXT_MENU_LOG");
  if (!path) return;
  if (FILE* f = std::fopen(path, "a")) {
    const std::string line = to_compact_json(menu_entries(menu)) + "\n";
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
  }
}

const AutomationHooks kHooks{on_context, true, on_context_menu_shown};

}  // namespace

const AutomationHooks* webdriver_automation() { return &kHooks; }

}  // namespace pendrel::shell
