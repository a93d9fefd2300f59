// The web view's context menu keeps editing entries and a link's copy entry, and
// loses navigation, opening and downloading, with no stray separators left.
#include "shell/context_menu.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace pendrel::shell {
namespace {

// NO_ACTION marks a separator in these lists; actions_of maps separator items back to it.
constexpr auto kSeparator = WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION;

// Separators become separator items and every other action becomes its stock item. The caller
// unrefs the top menu.
WebKitContextMenu* menu_of(const std::vector<WebKitContextMenuAction>& actions) {
  WebKitContextMenu* menu = webkit_context_menu_new();
  for (auto a : actions) {
    webkit_context_menu_append(menu, a == kSeparator
                                         ? webkit_context_menu_item_new_separator()
                                         : webkit_context_menu_item_new_from_stock_action(a));
  }
  return menu;
}

// Reads only the top-level items, in order.
std::vector<WebKitContextMenuAction> actions_of(WebKitContextMenu* menu) {
  std::vector<WebKitContextMenuAction> out;
  for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
    out.push_back(webkit_context_menu_item_is_separator(item)
                      ? kSeparator
                      : webkit_context_menu_item_get_stock_action(item));
  }
  return out;
}

// Engine is what WebKit would offer; shown is the exact result expected after pruning, separators
// included.
struct Case {
  const char* name;
  std::vector<WebKitContextMenuAction> engine;
  std::vector<WebKitContextMenuAction> shown;
};

class Menu : public testing::TestWithParam<Case> {};

TEST_P(Menu, KeepsOnlyEditingEntries) {
  WebKitContextMenu* menu = menu_of(GetParam().engine);
  // Pruning changes the menu in place; the returned menu is not replaced.
  prune_context_menu(menu);
  EXPECT_EQ(actions_of(menu), GetParam().shown);
  g_object_unref(menu);
}

// PageBackground and Media lose everything, separators included. Link keeps only copy-link, with
// no separator before it. EditableText keeps spelling entries and turns two adjacent separators
// into one.
const Case kCases[] = {
    {"PageBackground",
     {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
      WEBKIT_CONTEXT_MENU_ACTION_STOP, WEBKIT_CONTEXT_MENU_ACTION_RELOAD, kSeparator,
      WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT},
     {}},
    {"Link",
     {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
      kSeparator, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
      WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD},
     {WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD}},
    {"ImageInALinkWithASelection",
     {WEBKIT_CONTEXT_MENU_ACTION_COPY, kSeparator,
      WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW,
      WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK,
      WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD,
      WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD, kSeparator,
      WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW},
     {WEBKIT_CONTEXT_MENU_ACTION_COPY}},
    {"EditableText",
     {WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, kSeparator,
      WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING, WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING,
      kSeparator, WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY,
      WEBKIT_CONTEXT_MENU_ACTION_PASTE, WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT,
      WEBKIT_CONTEXT_MENU_ACTION_DELETE, kSeparator, kSeparator,
      WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI},
     {WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, kSeparator,
      WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING, WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING,
      kSeparator, WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY,
      WEBKIT_CONTEXT_MENU_ACTION_PASTE, WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT,
      WEBKIT_CONTEXT_MENU_ACTION_DELETE, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL,
      kSeparator, WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI}},
    {"Media",
     {WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PLAY, WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW,
      WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK,
      WEBKIT_CONTEXT_MENU_ACTION_COPY_VIDEO_LINK_TO_CLIPBOARD},
     {}},
};

INSTANTIATE_TEST_SUITE_P(ContextMenu, Menu, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A submenu is pruned like the top level. Edit keeps BOLD and drops RELOAD. Media loses its only
// entry, so the whole item goes, leaving COPY and Edit.
TEST(ContextMenu, SubmenuKeepsWhatStaysAndGoesWhenEmpty) {
  WebKitContextMenu* menu = menu_of({WEBKIT_CONTEXT_MENU_ACTION_COPY});
  webkit_context_menu_append(
      menu,
      webkit_context_menu_item_new_with_submenu(
          "Edit", menu_of({WEBKIT_CONTEXT_MENU_ACTION_RELOAD, WEBKIT_CONTEXT_MENU_ACTION_BOLD})));
  webkit_context_menu_append(menu, webkit_context_menu_item_new_with_submenu(
                                       "Media", menu_of({WEBKIT_CONTEXT_MENU_ACTION_MEDIA_MUTE})));
  prune_context_menu(menu);
  ASSERT_EQ(webkit_context_menu_get_n_items(menu), 2u);
  WebKitContextMenu* edit =
      webkit_context_menu_item_get_submenu(webkit_context_menu_get_item_at_position(menu, 1));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(actions_of(edit), std::vector{WEBKIT_CONTEXT_MENU_ACTION_BOLD});
  g_object_unref(menu);
}

}  // namespace
}  // namespace pendrel::shell
