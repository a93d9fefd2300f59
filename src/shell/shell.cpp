#include "shell/shell.hpp"

#include <glib-unix.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "shell/shell_impl.hpp"

namespace pendrel::shell {
namespace {

Shell::Impl* g_shell = nullptr;
std::thread::id g_main_thread;

using Clock = std::chrono::steady_clock;
// How long a quit waits, with the window hidden, for the page's last change to
// be on disk: far longer than a save of the largest workspace takes, yet a
// bound, should the page hang.
constexpr auto kQuitGrace = std::chrono::seconds(30);
// The page sends a large save in slices one after the other; one this recent
// means the rest (and the call) are still coming.
constexpr auto kSliceGap = std::chrono::seconds(2);
constexpr guint kQuitPollMs = 50;

gboolean run_posted(gpointer data) {
  std::unique_ptr<std::function<void()>> f(static_cast<std::function<void()>*>(data));
  (*f)();
  return G_SOURCE_REMOVE;
}

// Ends the process without waiting for command tasks still running on the
// runtime: their calls are abandoned, as a closing window means.
[[noreturn]] void exit_now(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(status);
}

[[noreturn]] void fail_setup(const std::string& error) {
  std::fprintf(stderr, "Failed to setup app: %s\n", error.c_str());
  if (g_shell) g_shell->exit_handling();
  exit_now(101);
}

GtkWindow* window_by_label(const std::string& label) {
  if (!g_shell) return nullptr;
  auto it = g_shell->windows.find(label);
  return it == g_shell->windows.end() ? nullptr : it->second;
}

template <class F>
Status window_op(const std::string& label, F op) {
  return on_main_loop([&]() -> Status {
    GtkWindow* w = window_by_label(label);
    if (!w) return std::unexpected("window " + label + " not found");
    op(w);
    return {};
  });
}

void set_default_icon(const app::AppContext& c) {
  const int side = c.window_icon_side;
  if (c.window_icon_rgba.size() != static_cast<size_t>(side * side * 4)) return;
  GBytes* bytes = g_bytes_new_static(c.window_icon_rgba.data(), c.window_icon_rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, side, side, side * 4);
  g_bytes_unref(bytes);
  gtk_window_set_default_icon(pixbuf);
  g_object_unref(pixbuf);
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* e, gpointer label) {
  if (g_shell) {
    g_shell->minimized[static_cast<const char*>(label)] =
        (e->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  }
  return FALSE;
}

// Asks the page to finish what it does before a quit (its bridge runs the work
// the page handed it); settled once that work has, failed or not, or when the
// page cannot be asked.
constexpr const char* kPageQuitting =
    "const bridge = window.__PENDREL_IPC__;"
    "if (bridge && typeof bridge.quitting === 'function') await bridge.quitting();"
    "return true;";

void on_page_settled(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value) g_object_unref(value);
  if (error) g_error_free(error);
  if (g_shell) g_shell->page_settled = true;
}

void ask_page_to_settle(Shell::Impl& s) {
  auto it = s.views.find(s.context.main_window.label);
  if (it == s.views.end()) {
    s.page_settled = true;
    return;
  }
  webkit_web_view_call_async_javascript_function(it->second, kPageQuitting, -1, nullptr, nullptr,
                                                 nullptr, nullptr, on_page_settled, nullptr);
}

gboolean quit_when_settled(gpointer) {
  if (!g_shell) return G_SOURCE_REMOVE;
  if (g_shell->busy() && Clock::now() < g_shell->quit_deadline) return G_SOURCE_CONTINUE;
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

// The desktop ends programs this way at logout, a terminal on Ctrl+C or when
// it closes: each is a Quit. Delivered by the loop, so nothing runs inside the
// signal handler itself.
gboolean on_quit_signal(gpointer) {
  if (g_shell) g_shell->begin_quit(0);
  return G_SOURCE_CONTINUE;
}

// Closing the window is a Quit: the window goes at once, the process once the
// last change is on disk.
gboolean on_window_delete(GtkWidget*, GdkEvent*, gpointer) {
  if (g_shell) g_shell->begin_quit(0);
  return TRUE;
}

void on_window_destroy(GtkWidget*, gpointer label) {
  if (!g_shell) return;
  g_shell->windows.erase(static_cast<const char*>(label));
  g_shell->views.erase(static_cast<const char*>(label));
  if (g_shell->windows.empty()) gtk_main_quit();
}

gboolean start_when_ready(gpointer) {
  Shell::Impl& s = *g_shell;
  s.open_window(s.context.main_window);
  if (s.setup) {
    if (auto r = s.setup(*s.owner); !r) {
      fail_setup("error encountered during setup hook: " + r.error());
    }
  }
  return G_SOURCE_REMOVE;
}

}  // namespace

bool on_main_thread() { return std::this_thread::get_id() == g_main_thread; }

// Always queued: g_main_context_invoke would run f on the calling worker
// thread whenever that thread can take the main context, as it can once the
// loop has ended and the process is on its way out.
void post_to_main(std::function<void()> f) {
  g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new std::function<void()>(std::move(f)), nullptr);
}

Shell::Impl* current_shell() { return g_shell; }

void Shell::Impl::open_window(const app::WindowConfig& w) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), w.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), w.width, w.height);
  gtk_window_set_resizable(GTK_WINDOW(window), w.resizable);
  GdkGeometry geometry{};
  geometry.min_width = w.min_width;
  geometry.min_height = w.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &geometry, GDK_HINT_MIN_SIZE);

  const bool automated = automation != nullptr;
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                            "user-content-manager", content_manager,
                                            "is-controlled-by-automation", automated, nullptr));
  gtk_container_add(GTK_CONTAINER(window), view);
  connect_navigation_policy(WEBKIT_WEB_VIEW(view), *this);
  connect_context_menu(WEBKIT_WEB_VIEW(view), *this);

  // Labels live as long as the map entry; the callbacks get a stable copy.
  char* label = g_strdup(w.label.c_str());
  g_object_set_data_full(G_OBJECT(window), "pendrel-label", label, g_free);
  g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), label);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_window_delete), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), label);
  windows[w.label] = GTK_WINDOW(window);
  views[w.label] = WEBKIT_WEB_VIEW(view);
  minimized[w.label] = false;

  const std::string uri = std::string(kScheme) + "://" + kSchemeHost + "/" + w.start_page;
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri.c_str());
  gtk_widget_show_all(window);
  gtk_window_present(GTK_WINDOW(window));
}

bool Shell::Impl::busy() const {
  if (quitting && !page_settled) return true;
  if (work_in_flight && work_in_flight()) return true;
  return slices.pending() > 0 && Clock::now() - last_slice < kSliceGap;
}

void Shell::Impl::begin_quit(int status) {
  if (quitting) return;
  quitting = true;
  exit_status = status;
  quit_deadline = Clock::now() + kQuitGrace;
  for (auto& [label, window] : windows) gtk_widget_hide(GTK_WIDGET(window));
  ask_page_to_settle(*this);
  if (!busy()) {
    gtk_main_quit();
    return;
  }
  g_timeout_add(kQuitPollMs, quit_when_settled, nullptr);
}

void Shell::Impl::exit_handling() {
  if (tray) destroy_tray(*tray);
  if (single_instance) stop_single_instance(*single_instance);
}

// --- Window ------------------------------------------------------------------

Status Window::unminimize() const {
  return window_op(label_, [](GtkWindow* w) { gtk_window_deiconify(w); });
}
Status Window::show() const {
  return window_op(label_, [](GtkWindow* w) { gtk_widget_show(GTK_WIDGET(w)); });
}
Status Window::set_focus() const {
  return window_op(label_, [](GtkWindow* w) { gtk_window_present(w); });
}
Status Window::hide() const {
  return window_op(label_, [](GtkWindow* w) { gtk_widget_hide(GTK_WIDGET(w)); });
}
Status Window::minimize() const {
  return window_op(label_, [](GtkWindow* w) { gtk_window_iconify(w); });
}
std::expected<bool, std::string> Window::is_visible() const {
  return on_main_loop([&]() -> std::expected<bool, std::string> {
    GtkWindow* w = window_by_label(label_);
    if (!w) return std::unexpected("window " + label_ + " not found");
    return gtk_widget_get_visible(GTK_WIDGET(w)) != FALSE;
  });
}

// --- Builder -----------------------------------------------------------------

struct ShellBuilder::State {
  std::unique_ptr<Shell::Impl> impl = std::make_unique<Shell::Impl>();
  std::optional<SecondInstanceCallback> single_instance;
};

ShellBuilder::ShellBuilder() : state_(std::make_unique<State>()) {
  g_main_thread = std::this_thread::get_id();
  state_->impl->key = make_invocation_key();
  state_->impl->page_script = bridge_user_script(state_->impl->key, kMessageHandlerName);
}
ShellBuilder::~ShellBuilder() = default;
ShellBuilder::ShellBuilder(ShellBuilder&&) noexcept = default;

ShellBuilder& ShellBuilder::single_instance(SecondInstanceCallback cb) {
  state_->single_instance = std::move(cb);
  return *this;
}
ShellBuilder& ShellBuilder::notifications(NotificationSettings) {
  state_->impl->notifications_enabled = true;
  return *this;
}
ShellBuilder& ShellBuilder::store(StoreSettings) {
  state_->impl->store_enabled = true;
  return *this;
}
ShellBuilder& ShellBuilder::command_handler(CommandHandler handler) {
  state_->impl->handler = std::move(handler);
  return *this;
}
ShellBuilder& ShellBuilder::setup(SetupHook hook) {
  state_->impl->setup = std::move(hook);
  return *this;
}
ShellBuilder& ShellBuilder::automation(const AutomationHooks* hooks) {
  state_->impl->automation = hooks;
  return *this;
}
ShellBuilder& ShellBuilder::quit_waits_for(std::function<bool()> busy) {
  state_->impl->work_in_flight = std::move(busy);
  return *this;
}

std::expected<std::unique_ptr<Shell>, std::string> ShellBuilder::build(app::AppContext context) {
  auto impl = std::move(state_->impl);
  impl->context = std::move(context);
  // Before GTK starts, so the window class and the desktop's app id match.
  g_set_prgname(impl->context.identifier.c_str());
  g_set_application_name(impl->context.product_name.c_str());
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected("failed to initialise GTK");

  if (state_->single_instance) {
    auto si = start_single_instance(impl->context.identifier, *state_->single_instance);
    if (!si) return std::unexpected(si.error());
    impl->single_instance = std::move(*si);
  }

  set_default_icon(impl->context);
  // Website data (HSTS list, local storage, media keys) lives in memory only:
  // a persistent manager would put it below the data directory, which holds
  // our own files and nothing else, and the page keeps its state in the
  // workspace file anyway.
  impl->web_context = webkit_web_context_new_ephemeral();
  register_page_scheme(impl->web_context, *impl);
  connect_downloads(impl->web_context);
  impl->content_manager = webkit_user_content_manager_new();
  connect_bridge(impl->content_manager, *impl);
  if (impl->automation && impl->automation->on_context) {
    impl->automation->on_context(impl->web_context, *impl);
  }

  // From here on a quit signal no longer ends the process on the spot: it is
  // taken on the loop (at its first turn when it comes before).
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, on_quit_signal, nullptr);

  auto shell = std::unique_ptr<Shell>(new Shell(std::move(impl)));
  return shell;
}

// --- Shell -------------------------------------------------------------------

Shell::Shell(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
  impl_->owner = this;
  g_shell = impl_.get();
}
Shell::~Shell() {
  if (g_shell == impl_.get()) g_shell = nullptr;
}

void Shell::run() {
  g_idle_add_full(G_PRIORITY_HIGH_IDLE, start_when_ready, nullptr, nullptr);
  gtk_main();
  // The window may have closed with a save still being written: it finishes
  // (in the time a quit has) before the process ends.
  const auto deadline = impl_->quitting ? impl_->quit_deadline : Clock::now() + kQuitGrace;
  while (impl_->work_in_flight && impl_->work_in_flight() && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  impl_->exit_handling();
  exit_now(impl_->exit_status);
}

std::optional<Window> Shell::get_window(const std::string& label) const {
  const bool exists = on_main_loop([&] { return window_by_label(label) != nullptr; });
  if (!exists) return std::nullopt;
  return Window(label);
}

void Shell::exit(int status) {
  post_to_main([this, status] { impl_->begin_quit(status); });
}

Status Shell::add_tray_icon(TrayIcon icon) {
  auto t = create_tray(std::move(icon));
  if (!t) return std::unexpected(t.error());
  impl_->tray = std::move(*t);
  return {};
}

std::expected<void, std::string> run_on_thread_with_stack(std::size_t stack_bytes,
                                                          const std::function<void()>& f) {
  pthread_attr_t attr;
  if (int e = pthread_attr_init(&attr); e != 0) return std::unexpected(std::strerror(e));
  int e = pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread;
  auto trampoline = [](void* p) -> void* {
    (*static_cast<const std::function<void()>*>(p))();
    return nullptr;
  };
  if (e == 0)
    e = pthread_create(&thread, &attr, trampoline, const_cast<std::function<void()>*>(&f));
  pthread_attr_destroy(&attr);
  if (e != 0)
    return std::unexpected(std::string(std::strerror(e)) + " (os error " + std::to_string(e) + ")");
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace pendrel::shell
