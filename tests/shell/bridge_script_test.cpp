// The per-start key and the page script that carries it; and the permission
// set of window main.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/permissions.hpp"
#include "shell/shell_impl.hpp"

namespace pendrel::shell {
namespace {

// Advancing by one counts overlapping matches, so "aa" occurs twice in "aaa".
size_t count(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

TEST(InvocationKey, IsFreshRandomHexAtEveryStart) {
  const std::string a = make_invocation_key(), b = make_invocation_key();
  // 64 hex digits, all digits or a to f, since uppercase is rejected.
  EXPECT_EQ(a.size(), 64u);
  EXPECT_TRUE(
      std::all_of(a.begin(), a.end(), [](char c) { return std::isxdigit(c) && !std::isupper(c); }));
  EXPECT_NE(a, b);
}

TEST(BridgeScript, KeepsTheKeyInItsClosureUnderBothNames) {
  const std::string key = make_invocation_key();
  const std::string js = bridge_user_script(key, "pendrel");
  // The key appears exactly once, in its const declaration inside the closure, and nowhere else in
  // the script.
  EXPECT_EQ(count(js, key), 1u);
  EXPECT_EQ(count(js, "const key = \"" + key + "\""), 1u);
  // Both global names appear side by side, so one object is reachable under each.
  EXPECT_NE(js.find("\"__PENDREL_IPC__\", \"__PENDREL_BRIDGE__\""), std::string::npos);
  EXPECT_NE(js.find("handlers[\"pendrel\"]"), std::string::npos);
  // The bridge object exposes invoke and the quit hand-over, nothing else.
  EXPECT_NE(js.find("Object.freeze({ invoke, whenQuitting, quitting })"), std::string::npos);
}

// Entries have the form "shell:" plus a scope, '|' and an action. The last check rejects any entry
// outside the shell prefix.
TEST(PermissionSet, AllowsFiveWindowActionsAndQueriesButNoOtherAction) {
  const auto set = app::main_window_permission_set();
  auto has = [&](const std::string& c) {
    return std::find(set.begin(), set.end(), "shell:" + c) != set.end();
  };
  for (const char* c : {"window|hide", "window|show", "window|minimize", "window|unminimize",
                        "window|set_focus", "window|is_visible", "window|title", "app|version",
                        "notification|notify", "store|set", "store|get"}) {
    EXPECT_TRUE(has(c)) << c;
  }
  for (const char* c : {"window|close", "window|set_title", "window|maximize", "window|set_size",
                        "window|destroy", "app|exit", "webview|navigate"}) {
    EXPECT_FALSE(has(c)) << c;
  }
  EXPECT_TRUE(std::all_of(set.begin(), set.end(),
                          [](const std::string& s) { return s.starts_with("shell:"); }));
}

}  // namespace
}  // namespace pendrel::shell
