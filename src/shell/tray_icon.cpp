// The tray icon through the desktop's app-indicator library, loaded at run
// time so the program starts on desktops without it only when it is there:
// our own declarations of the few functions used, resolved with dlsym.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "shell/shell_impl.hpp"

namespace pendrel::shell {

namespace {
struct Indicator;  // opaque object of the library
constexpr int kCategoryApplicationStatus = 0;
constexpr int kStatusActive = 1;

struct IndicatorApi {
  void* library = nullptr;
  Indicator* (*create)(const char* id, const char* icon_name, int category) = nullptr;
  void (*set_status)(Indicator*, int) = nullptr;
  void (*set_menu)(Indicator*, GtkMenu*) = nullptr;
  void (*set_icon_full)(Indicator*, const char* icon_name, const char* description) = nullptr;
  void (*set_icon_theme_path)(Indicator*, const char* path) = nullptr;
  void (*set_title)(Indicator*, const char* title) = nullptr;
};

constexpr const char* kLibraries[] = {"libayatana-appindicator3.so.1", "libappindicator3.so.1",
                                      "libayatana-appindicator3.so", "libappindicator3.so"};

std::optional<IndicatorApi> load_api() {
  for (const char* name : kLibraries) {
    void* lib = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!lib) continue;
    IndicatorApi api;
    api.library = lib;
    auto sym = [&](auto& fn, const char* symbol) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, symbol));
      return fn != nullptr;
    };
    if (sym(api.create, "app_indicator_new") && sym(api.set_status, "app_indicator_set_status") &&
        sym(api.set_menu, "app_indicator_set_menu") &&
        sym(api.set_icon_full, "app_indicator_set_icon_full") &&
        sym(api.set_icon_theme_path, "app_indicator_set_icon_theme_path") &&
        sym(api.set_title, "app_indicator_set_title")) {
      return api;
    }
    dlclose(lib);
  }
  return std::nullopt;
}

struct MenuBinding {
  std::string id;
  std::function<void(const std::string&)>* on_menu;
};

void on_activate(GtkMenuItem*, gpointer data) {
  auto* b = static_cast<MenuBinding*>(data);
  if (*b->on_menu) (*b->on_menu)(b->id);
}

}  // namespace

struct TrayBackend {
  IndicatorApi api;
  Indicator* indicator = nullptr;
  GtkWidget* menu = nullptr;
  std::filesystem::path icon_dir;
  TrayIcon icon;
  std::vector<std::unique_ptr<MenuBinding>> bindings;
};

void TrayBackendDeleter::operator()(TrayBackend* t) const { delete t; }

namespace {

// A fresh owner-only directory for the icon's picture in the user's runtime
// directory, else in the user's cache directory: places that are the user's
// own and cleared with the session. The temporary directory comes last, for a
// home that cannot be written; mkdtemp makes the directory ours alone there
// too. The error names the last place tried.
std::expected<std::filesystem::path, std::string> make_icon_dir() {
  struct Base {
    std::filesystem::path path;
    bool create;  // the cache directory may not exist yet; the runtime one is the session's
  };
  std::vector<Base> bases;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
    bases.push_back({runtime, false});
  bases.push_back({g_get_user_cache_dir(), true});
  bases.push_back({g_get_tmp_dir(), false});
  std::string last_error;
  for (const auto& base : bases) {
    if (base.create) (void)g_mkdir_with_parents(base.path.c_str(), 0700);
    std::string pattern = (base.path / "pendrel-tray-XXXXXX").string();
    if (::mkdtemp(pattern.data())) return std::filesystem::path(pattern);
    last_error = base.path.string() + ": " + g_strerror(errno);
  }
  return std::unexpected(last_error);
}

}  // namespace

std::expected<TrayBackendPtr, std::string> create_tray(TrayIcon icon) {
  auto api = load_api();
  if (!api) {
    std::fprintf(stderr, "Failed to load ayatana-appindicator3 or appindicator3 dynamic library\n");
    std::fflush(stderr);
    _exit(101);
  }
  TrayBackendPtr t(new TrayBackend);
  t->api = *api;
  t->icon = std::move(icon);
  if (t->icon.rgba.size() != static_cast<size_t>(t->icon.width) * t->icon.height * 4 ||
      t->icon.width <= 0) {
    return std::unexpected("tray icon image is not " + std::to_string(t->icon.width) + "x" +
                           std::to_string(t->icon.height) + " RGBA");
  }

  // The indicator takes only an icon name and a theme path, so the picture
  // goes to a private directory of ours, removed at exit.
  auto dir = make_icon_dir();
  if (!dir) return std::unexpected(dir.error());
  t->icon_dir = std::move(*dir);
  GError* error = nullptr;
  const std::string icon_name = "pendrel-" + t->icon.id;
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_data(t->icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, t->icon.width,
                               t->icon.height, t->icon.width * 4, nullptr, nullptr);
  const std::string file = (t->icon_dir / (icon_name + ".png")).string();
  const bool saved = gdk_pixbuf_save(pixbuf, file.c_str(), "png", &error, nullptr);
  g_object_unref(pixbuf);
  if (!saved) {
    std::string m = error->message;
    g_error_free(error);
    destroy_tray(*t);
    return std::unexpected(m);
  }

  t->menu = gtk_menu_new();
  g_object_ref_sink(t->menu);
  for (const auto& item : t->icon.menu) {
    GtkWidget* w = gtk_menu_item_new_with_label(item.label.c_str());
    gtk_widget_set_sensitive(w, item.enabled);
    auto binding = std::make_unique<MenuBinding>(MenuBinding{item.id, &t->icon.on_menu});
    g_signal_connect(w, "activate", G_CALLBACK(on_activate), binding.get());
    t->bindings.push_back(std::move(binding));
    gtk_menu_shell_append(GTK_MENU_SHELL(t->menu), w);
  }
  gtk_widget_show_all(t->menu);

  t->indicator = t->api.create(t->icon.id.c_str(), icon_name.c_str(), kCategoryApplicationStatus);
  if (!t->indicator) {
    destroy_tray(*t);
    return std::unexpected("the app indicator could not be created");
  }
  t->api.set_icon_theme_path(t->indicator, t->icon_dir.c_str());
  t->api.set_icon_full(t->indicator, icon_name.c_str(), t->icon.tooltip.c_str());
  t->api.set_title(t->indicator, t->icon.tooltip.c_str());
  t->api.set_status(t->indicator, kStatusActive);
  t->api.set_menu(t->indicator, GTK_MENU(t->menu));
  return t;
}

void destroy_tray(TrayBackend& t) {
  std::error_code ec;
  if (!t.icon_dir.empty()) std::filesystem::remove_all(t.icon_dir, ec);
  t.icon_dir.clear();
}

}  // namespace pendrel::shell
