// Our window shell on GTK 3 and WebKitGTK: the event loop, the windows the
// application context declares, the page served from the embedded assets, the
// bridge that carries the page's calls, the single-instance, notification and
// store services, and the tray icon. Everything here runs on the main thread
// unless a function says otherwise.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/context.hpp"
#include "bridge/dispatcher.hpp"

namespace pendrel::shell {

using Status = std::expected<void, std::string>;

// A handle on one window. Operations may be called from any thread: they are
// carried out on the main loop, and the caller waits for the outcome.
class Window {
 public:
  explicit Window(std::string label) : label_(std::move(label)) {}
  const std::string& label() const { return label_; }
  Status unminimize() const;
  Status show() const;
  Status set_focus() const;
  Status hide() const;
  Status minimize() const;
  std::expected<bool, std::string> is_visible() const;

 private:
  std::string label_;
};

struct TrayMenuItem {
  std::string id;
  std::string label;
  bool enabled = true;
  std::optional<std::string> accelerator;
};

struct TrayEvent {
  enum class Kind { click, double_click, enter, move, leave };
  Kind kind = Kind::click;
  enum class Button { left, right, middle } button = Button::left;
  bool pressed = false;
  double x = 0, y = 0;
};

struct TrayIcon {
  std::string id;
  std::vector<uint8_t> rgba;  // decoded pixels
  int width = 0, height = 0;
  std::string tooltip;
  std::vector<TrayMenuItem> menu;
  std::function<void(const std::string& item_id)> on_menu;
  std::function<void(const TrayEvent&)> on_event;
};

class Shell;
using SecondInstanceCallback = std::function<void(std::vector<std::string> args, std::string cwd)>;
using CommandHandler = std::function<bool(bridge::BridgeCall&)>;
using SetupHook = std::function<Status(Shell&)>;

// Settings of the desktop-notification and store services.
struct NotificationSettings {};
struct StoreSettings {};

// Compiled only into the test build: lets WebDriver drive the window.
struct AutomationHooks;

class ShellBuilder {
 public:
  // Makes the per-start key from fresh random bytes and the page scripts.
  ShellBuilder();
  ~ShellBuilder();
  ShellBuilder(ShellBuilder&&) noexcept;

  ShellBuilder& single_instance(SecondInstanceCallback on_second_instance);
  ShellBuilder& notifications(NotificationSettings settings = {});
  ShellBuilder& store(StoreSettings settings = {});
  ShellBuilder& command_handler(CommandHandler handler);
  ShellBuilder& setup(SetupHook hook);
  ShellBuilder& automation(const AutomationHooks* hooks);
  // Work that a quit lets finish, a few seconds at most: while `busy` holds
  // (called on the main thread), the loop runs on before the process ends.
  ShellBuilder& quit_waits_for(std::function<bool()> busy);

  // Starts the services. A later start hands over to the first instance and
  // ends the process with status 0 here; a hand-over that fails is an error.
  std::expected<std::unique_ptr<Shell>, std::string> build(app::AppContext context);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

class Shell {
 public:
  ~Shell();
  // Runs the event loop: when it is ready, opens the context's window and
  // runs the set-up hook. Never returns: the process exits with the status of
  // the exit request (0 when the last window closes or a quit signal came),
  // or with 101 after reporting a window or set-up failure on standard error.
  [[noreturn]] void run();

  std::optional<Window> get_window(const std::string& label) const;
  // Ends the event loop once the work a quit waits for is done (or its time
  // is up); the process then exits with this status. Any thread. SIGTERM,
  // SIGINT and SIGHUP ask for exit(0), as the tray menu's Quit does.
  void exit(int status);
  // Shows a tray icon kept until the process ends. Ends the process with 101
  // when no app-indicator library can be loaded.
  Status add_tray_icon(TrayIcon icon);

  struct Impl;

 private:
  friend class ShellBuilder;
  explicit Shell(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Runs f on a new thread with the given stack size and waits for it.
// Fails with "unable to create thread with 8MiB stack: {error}" style text
// when the thread cannot be made.
std::expected<void, std::string> run_on_thread_with_stack(std::size_t stack_bytes,
                                                          const std::function<void()>& f);

}  // namespace pendrel::shell
