#include "app/context.hpp"

#include "app/embedded_assets.hpp"
#include "app/identity.hpp"
#include "app/page_policy.hpp"
#include "app/permissions.hpp"

namespace pendrel::app {

AppContext build_context() {
  AppContext c;
  c.product_name = kProductName;
  c.version = kVersion;
  c.identifier = kIdentifier;
  c.main_window = {kMainWindowLabel,  kProductName,        "index.html",         kMainWindowWidth,
                   kMainWindowHeight, kMainWindowMinWidth, kMainWindowMinHeight, true};
  c.window_icon_rgba = embedded_window_icon();
  c.main_window_permissions = main_window_permission_set();
  c.content_security_policy = content_security_policy();
  return c;
}

}  // namespace pendrel::app
