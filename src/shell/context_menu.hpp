// What the web view's context menu may offer. The engine's own menu carries navigation
// (Back, Forward, Stop, Reload: a reload throws away the whole page with an open
// composer) and link and image entries that open or download inside the view, which
// fetch a sender's address and save it unasked. Only editing entries stay; a link gets
// "Open Link" through the link opener and "Copy Link Address".
#pragma once

#include <webkit2/webkit2.h>

namespace pendrel::shell {

// Whether an entry of the engine's menu stays in the menu.
bool keeps_engine_entry(WebKitContextMenuAction action);

// Removes the entries that are not kept, submenus left empty, and separators that would
// stand first, last or twice in a row.
void prune_context_menu(WebKitContextMenu* menu);

}  // namespace pendrel::shell
