// What the shell's parts share inside the module; not for other modules.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "shell/parked_answers.hpp"
#include "shell/shell.hpp"
#include "shell/text_slices.hpp"
#include "text/json.hpp"

namespace pendrel::shell {

struct SingleInstance;
struct TrayBackend;
// Defined beside the types they free.
struct SingleInstanceDeleter {
  void operator()(SingleInstance* s) const;
};
struct TrayBackendDeleter {
  void operator()(TrayBackend* t) const;
};
using SingleInstancePtr = std::unique_ptr<SingleInstance, SingleInstanceDeleter>;
using TrayBackendPtr = std::unique_ptr<TrayBackend, TrayBackendDeleter>;

struct AutomationHooks {
  // Called with the web context before any view exists.
  void (*on_context)(WebKitWebContext* context, Shell::Impl& shell);
  // The driver loads addresses into the window ("navigate to"), which the
  // navigation policy would otherwise refuse; clicks and new windows keep it.
  bool driver_loads_addresses = false;
  // Called with each context menu as it is about to show, for the tests to read.
  void (*context_menu_shown)(WebKitContextMenu* menu) = nullptr;
};

struct Shell::Impl {
  app::AppContext context;
  std::string key;          // the per-start invocation key, hex
  std::string page_script;  // the user script that carries the key
  SliceAssembler slices;    // large texts on their way in, main thread only
  SliceStore answer_texts;  // large texts of answers on their way out, main thread only
  ParkedAnswers answers;    // answers waiting for the page to collect them, main thread only
  CommandHandler handler;
  SetupHook setup;
  const AutomationHooks* automation = nullptr;
  bool notifications_enabled = false;
  bool store_enabled = false;
  SingleInstancePtr single_instance;
  TrayBackendPtr tray;

  WebKitWebContext* web_context = nullptr;
  WebKitUserContentManager* content_manager = nullptr;
  std::map<std::string, GtkWindow*> windows;
  std::map<std::string, WebKitWebView*> views;
  std::map<std::string, bool> minimized;

  std::mutex store_mutex;
  std::map<std::string, std::map<std::string, Json>> stores;

  int exit_status = 0;
  Shell* owner = nullptr;

  // Quitting: the loop runs on until the work in flight is done or the
  // deadline passes, so a save on its way is not cut off.
  std::function<bool()> work_in_flight;
  bool quitting = false;
  // The page has finished what it does before a quit (its last change saved).
  bool page_settled = false;
  std::chrono::steady_clock::time_point quit_deadline;
  std::chrono::steady_clock::time_point last_slice;  // main thread only

  void open_window(const app::WindowConfig& w);
  void exit_handling();
  // Main thread. A later request while one is under way changes nothing.
  void begin_quit(int status);
  // The page still saving its last change, or the native side writing a save.
  bool busy() const;
};

// The running shell, for GTK callbacks and cross-thread window requests.
Shell::Impl* current_shell();

// Runs f on the main loop and waits for its result; inline on the main thread.
template <class F>
auto on_main_loop(F f) -> decltype(f());

// Pieces in their own files.
std::string make_invocation_key();
std::string bridge_user_script(const std::string& key, const std::string& handler_name);
inline constexpr const char* kMessageHandlerName = "pendrel";
inline constexpr const char* kScheme = "pendrel";
inline constexpr const char* kSchemeHost = "app";

void register_page_scheme(WebKitWebContext* context, Shell::Impl& shell);
// Saves the page's downloads into the user's Downloads folder, never over a file.
void connect_downloads(WebKitWebContext* context);
void connect_bridge(WebKitUserContentManager* manager, Shell::Impl& shell);
// Keeps every frame of the view on the page; web and mail links clicked open outside.
void connect_navigation_policy(WebKitWebView* view, Shell::Impl& shell);
// Shows only editing entries in the view's context menu, and a link's own entries.
void connect_context_menu(WebKitWebView* view, Shell::Impl& shell);
// Opens a link through the same command the page calls, so the link opener's checks
// apply; nobody waits for its answer.
void open_through_link_opener(Shell::Impl& shell, const std::string& uri);
// Serves "shell:" service commands for the page of window `label`.
void serve_service_command(Shell::Impl& shell, const std::string& label, const std::string& name,
                           const std::string& args_json, std::function<void(CommandResult)> reply);

std::expected<SingleInstancePtr, std::string> start_single_instance(
    const std::string& identifier, SecondInstanceCallback callback);
void stop_single_instance(SingleInstance& s);

std::expected<TrayBackendPtr, std::string> create_tray(TrayIcon icon);
void destroy_tray(TrayBackend& t);

// Delivers a reply on the main loop (callable from any thread).
void post_to_main(std::function<void()> f);
bool on_main_thread();

}  // namespace pendrel::shell

#include <future>

namespace pendrel::shell {
template <class F>
auto on_main_loop(F f) -> decltype(f()) {
  using R = decltype(f());
  if (on_main_thread()) return f();
  std::promise<R> done;
  auto fut = done.get_future();
  post_to_main([&] {
    if constexpr (std::is_void_v<R>) {
      f();
      done.set_value();
    } else {
      done.set_value(f());
    }
  });
  return fut.get();
}
}  // namespace pendrel::shell
