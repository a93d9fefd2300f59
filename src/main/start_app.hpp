// The program's entry: start-up in its fixed order, then the event loop.
#pragma once

namespace pendrel::shell {
struct AutomationHooks;
}

namespace pendrel::startup {

struct StartOptions {
  // Test build only: WebDriver automation, and leaving right after set-up
  // when PENDREL_TEST_EXIT_AFTER_SETUP is set.
  const shell::AutomationHooks* automation = nullptr;
  bool test_build = false;
};

// Does not return: the process ends with 0 from the event loop, or 101 after a
// start-up failure reported on standard error.
[[noreturn]] void start_app(const StartOptions& options = {});

}  // namespace pendrel::startup
