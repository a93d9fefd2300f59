#include "main/start_app.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/context.hpp"
#include "bridge/dispatcher.hpp"
#include "main/startup_env.hpp"
#include "main/tray_handlers.hpp"
#include "shell/shell.hpp"

namespace pendrel::startup {
namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;

[[noreturn]] void fail(const std::string& report) {
  std::fprintf(stderr, "%s\n", report.c_str());
  std::fflush(stderr);
  _exit(101);
}

}  // namespace

void start_app(const StartOptions& options) {
  apply_debug_protection(options.automation != nullptr);
  apply_webkit_workarounds();
  install_woff_font_filter();

  shell::ShellBuilder builder;
  builder.single_instance(handle_second_instance)
      .notifications()
      .store()
      .command_handler(bridge::dispatch_command)
      .quit_waits_for([] { return bridge::saves_in_flight() > 0; });
  const bool exit_after_setup = options.test_build && std::getenv("PENDREL_TEST_EXIT_AFTER_SETUP");
  builder.setup([exit_after_setup](shell::Shell& shell) -> shell::Status {
    auto r = setup_tray(shell);
    if (r && exit_after_setup) shell.exit(0);
    return r;
  });
  if (options.automation) builder.automation(options.automation);

  std::optional<app::AppContext> context;
  bool failed = false;
  auto made = shell::run_on_thread_with_stack(kContextStack, [&] {
    try {
      context = app::build_context();
    } catch (...) {
      failed = true;
    }
  });
  if (!made) fail("unable to create thread with 8MiB stack: " + made.error());
  if (failed || !context) fail("the generated application context failed during its creation");

  auto shell = builder.build(std::move(*context));
  if (!shell) fail("error while running Kestle Pendrel: " + shell.error());
  use_shell(shell->get());
  (*shell)->run();
}

}  // namespace pendrel::startup
