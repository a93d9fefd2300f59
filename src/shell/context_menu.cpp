#include "shell/context_menu.hpp"

#include <string>

#include "shell/navigation_policy.hpp"
#include "shell/shell_impl.hpp"

namespace pendrel::shell {
namespace {

constexpr const char* kOpenLinkLabel = "Open Link";

}  // namespace

void prune_context_menu(WebKitContextMenu* menu) {
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* l = items; l; l = l->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
    if (webkit_context_menu_item_is_separator(item)) continue;
    WebKitContextMenu* submenu = webkit_context_menu_item_get_submenu(item);
    bool keep = false;
    if (submenu) {
      prune_context_menu(submenu);
      keep = webkit_context_menu_get_n_items(submenu) > 0;
    } else {
      keep = keeps_engine_entry(webkit_context_menu_item_get_stock_action(item));
    }
    if (!keep) webkit_context_menu_remove(menu, item);
  }
  g_list_free(items);

  items = g_list_copy(webkit_context_menu_get_items(menu));
  bool after_entry = false;
  WebKitContextMenuItem* pending = nullptr;  // a separator waiting for an entry after it
  for (GList* l = items; l; l = l->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
    if (webkit_context_menu_item_is_separator(item)) {
      if (!after_entry || pending) {
        webkit_context_menu_remove(menu, item);
      } else {
        pending = item;
      }
      continue;
    }
    after_entry = true;
    pending = nullptr;
  }
  if (pending) webkit_context_menu_remove(menu, pending);
  g_list_free(items);
}

namespace {

void on_open_link(GSimpleAction*, GVariant* parameter, gpointer data) {
  open_through_link_opener(*static_cast<Shell::Impl*>(data),
                           g_variant_get_string(parameter, nullptr));
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                         WebKitHitTestResult* hit, gpointer data) {
  auto& shell = *static_cast<Shell::Impl*>(data);
  prune_context_menu(menu);
  const char* link = webkit_hit_test_result_context_is_link(hit)
                         ? webkit_hit_test_result_get_link_uri(hit)
                         : nullptr;
  // Offered only for the links the link opener takes, so the entry never does nothing.
  if (link && is_outside_link(link)) {
    GSimpleAction* action = g_simple_action_new("open-link", G_VARIANT_TYPE_STRING);
    g_signal_connect(action, "activate", G_CALLBACK(on_open_link), &shell);
    WebKitContextMenuItem* item = webkit_context_menu_item_new_from_gaction(
        G_ACTION(action), kOpenLinkLabel, g_variant_new_string(link));
    g_object_unref(action);
    webkit_context_menu_prepend(menu, item);
  }
  if (shell.automation && shell.automation->context_menu_shown) {
    shell.automation->context_menu_shown(menu);
  }
  // Nothing left to offer: no menu at all.
  return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

}  // namespace

bool keeps_engine_entry(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
    case WEBKIT_CONTEXT_MENU_ACTION_FONT_MENU:
    case WEBKIT_CONTEXT_MENU_ACTION_BOLD:
    case WEBKIT_CONTEXT_MENU_ACTION_ITALIC:
    case WEBKIT_CONTEXT_MENU_ACTION_UNDERLINE:
    case WEBKIT_CONTEXT_MENU_ACTION_OUTLINE:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
      return true;
    default:
      // Navigation, opening or downloading a link, an image, a frame or media,
      // the inspector, and entries of no known kind.
      return false;
  }
}

void connect_context_menu(WebKitWebView* view, Shell::Impl& shell) {
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), &shell);
}

}  // namespace pendrel::shell
