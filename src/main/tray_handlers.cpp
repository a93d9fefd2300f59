#include "main/tray_handlers.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <unistd.h>

#include <cstdio>

#include "app/embedded_assets.hpp"
#include "app/identity.hpp"

namespace pendrel::startup {
namespace {

shell::Shell* g_shell = nullptr;

struct DecodedImage {
  std::vector<uint8_t> rgba;
  int width = 0, height = 0;
};

std::expected<DecodedImage, std::string> decode_png(std::span<const unsigned char> png) {
  GError* error = nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", &error);
  if (loader && gdk_pixbuf_loader_write(loader, png.data(), png.size(), &error) &&
      gdk_pixbuf_loader_close(loader, &error)) {
    GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader);
    GdkPixbuf* rgba = gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0);
    DecodedImage img;
    img.width = gdk_pixbuf_get_width(rgba);
    img.height = gdk_pixbuf_get_height(rgba);
    const int stride = gdk_pixbuf_get_rowstride(rgba);
    const guint8* px = gdk_pixbuf_read_pixels(rgba);
    for (int y = 0; y < img.height; ++y)
      img.rgba.insert(img.rgba.end(), px + y * stride, px + y * stride + img.width * 4);
    g_object_unref(rgba);
    g_object_unref(loader);
    return img;
  }
  std::string message = error ? error->message : "unknown decoding error";
  if (error) g_error_free(error);
  if (loader) {
    gdk_pixbuf_loader_close(loader, nullptr);
    g_object_unref(loader);
  }
  return std::unexpected(message);
}

}  // namespace

void use_shell(shell::Shell* shell) { g_shell = shell; }

void reveal_main_window() {
  if (!g_shell) return;
  auto window = g_shell->get_window(app::kMainWindowLabel);
  if (!window) return;
  (void)window->unminimize();
  (void)window->show();
  (void)window->set_focus();
}

void handle_tray_menu(const std::string& item_id) {
  if (item_id == "show")
    reveal_main_window();
  else if (item_id == "quit" && g_shell)
    g_shell->exit(0);
}

void handle_tray_click(const shell::TrayEvent& event) {
  if (event.kind != shell::TrayEvent::Kind::click || !g_shell) return;
  auto window = g_shell->get_window(app::kMainWindowLabel);
  if (!window) return;
  auto visible = window->is_visible();
  if (visible && !*visible)
    reveal_main_window();
  else
    (void)window->hide();
}

void handle_second_instance(std::vector<std::string>, std::string) { reveal_main_window(); }

shell::Status setup_tray(shell::Shell& shell) {
  use_shell(&shell);
  shell::TrayIcon icon;
  icon.menu = {{"show", "Show Kestle Pendrel", true, std::nullopt},
               {"quit", "Quit", true, std::nullopt}};
  auto image = decode_png(app::embedded_tray_png());
  if (!image) {
    std::fprintf(stderr, "tray icon png: %s\n", image.error().c_str());
    std::fflush(stderr);
    _exit(101);
  }
  icon.id = "main-tray";
  icon.rgba = std::move(image->rgba);
  icon.width = image->width;
  icon.height = image->height;
  icon.tooltip = app::kProductName;
  icon.on_menu = handle_tray_menu;
  icon.on_event = handle_tray_click;
  return shell.add_tray_icon(std::move(icon));
}

}  // namespace pendrel::startup
