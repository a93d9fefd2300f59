// The shell's own service commands: window actions and queries, application
// queries, desktop notifications and an in-memory key-value store. Each call
// is checked against the calling window's permission set first; none of them
// ever reaches the application's command handler.
#include <algorithm>

#include "app/permissions.hpp"
#include "shell/shell_impl.hpp"

namespace pendrel::shell {
namespace {

using Reply = std::function<void(CommandResult)>;

Json parse_args(const std::string& text) {
  Json j = Json::parse(text, nullptr, false);
  return j.is_object() ? j : Json::object();
}

std::string string_arg(const Json& args, const char* key, const std::string& fallback = "") {
  auto it = args.find(key);
  return it != args.end() && it->is_string() ? it->get<std::string>() : fallback;
}

CommandResult window_command(Shell::Impl& shell, const std::string& label, const std::string& cmd) {
  auto wit = shell.windows.find(label);
  if (wit == shell.windows.end()) return std::unexpected("window " + label + " not found");
  GtkWindow* w = wit->second;
  GtkWidget* widget = GTK_WIDGET(w);
  if (cmd == "hide") return gtk_widget_hide(widget), Json(nullptr);
  if (cmd == "show") return gtk_widget_show(widget), Json(nullptr);
  if (cmd == "minimize") return gtk_window_iconify(w), Json(nullptr);
  if (cmd == "unminimize") return gtk_window_deiconify(w), Json(nullptr);
  if (cmd == "set_focus") return gtk_window_present(w), Json(nullptr);
  if (cmd == "title") return Json(gtk_window_get_title(w) ? gtk_window_get_title(w) : "");
  if (cmd == "is_visible") return Json(gtk_widget_get_visible(widget) != FALSE);
  if (cmd == "is_minimized") return Json(shell.minimized[label]);
  if (cmd == "is_maximized") return Json(gtk_window_is_maximized(w) != FALSE);
  if (cmd == "is_focused") return Json(gtk_window_is_active(w) != FALSE);
  if (cmd == "is_resizable") return Json(gtk_window_get_resizable(w) != FALSE);
  if (cmd == "is_decorated") return Json(gtk_window_get_decorated(w) != FALSE);
  if (cmd == "scale_factor") return Json(gtk_widget_get_scale_factor(widget));
  if (cmd == "inner_size" || cmd == "outer_size") {
    int width = 0, height = 0;
    if (cmd == "inner_size") {
      GtkWidget* child = gtk_bin_get_child(GTK_BIN(w));
      width = child ? gtk_widget_get_allocated_width(child) : 0;
      height = child ? gtk_widget_get_allocated_height(child) : 0;
    } else {
      gtk_window_get_size(w, &width, &height);
    }
    return Json{{"width", width}, {"height", height}};
  }
  if (cmd == "inner_position" || cmd == "outer_position") {
    int x = 0, y = 0;
    gtk_window_get_position(w, &x, &y);
    return Json{{"x", x}, {"y", y}};
  }
  return std::unexpected("Command shell:window|" + cmd + " not found");
}

CommandResult store_command(Shell::Impl& shell, const std::string& cmd, const Json& args) {
  std::lock_guard lock(shell.store_mutex);
  auto& store = shell.stores[string_arg(args, "path", "store")];
  const std::string key = string_arg(args, "key");
  if (cmd == "set") {
    auto v = args.find("value");
    store[key] = v == args.end() ? Json(nullptr) : *v;
    return Json(nullptr);
  }
  if (cmd == "get") {
    auto it = store.find(key);
    return it == store.end() ? Json(nullptr) : it->second;
  }
  if (cmd == "has") return Json(store.contains(key));
  if (cmd == "delete") return Json(store.erase(key) > 0);
  if (cmd == "clear" || cmd == "reset") return store.clear(), Json(nullptr);
  if (cmd == "length") return Json(store.size());
  Json list = Json::array();
  for (const auto& [k, v] : store) {
    if (cmd == "keys")
      list.push_back(k);
    else if (cmd == "values")
      list.push_back(v);
    else if (cmd == "entries")
      list.push_back(Json::array({k, v}));
    else
      return std::unexpected("Command shell:store|" + cmd + " not found");
  }
  return list;
}

struct NotifyCall {
  Reply reply;
};

void on_notified(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<NotifyCall> call(static_cast<NotifyCall*>(data));
  GError* error = nullptr;
  GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (!answer) {
    call->reply(std::unexpected(std::string(error->message)));
    g_error_free(error);
    return;
  }
  guint32 id = 0;
  g_variant_get(answer, "(u)", &id);
  g_variant_unref(answer);
  call->reply(Json(id));
}

void notify(Shell::Impl& shell, const Json& args, Reply reply) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    reply(std::unexpected(std::string(error->message)));
    g_error_free(error);
    return;
  }
  const std::string title = string_arg(args, "title", shell.context.product_name);
  const std::string body = string_arg(args, "body");
  const std::string icon = string_arg(args, "icon");
  GVariantBuilder actions, hints;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  // The notification service may be absent; the call is given a limit.
  g_dbus_connection_call(
      bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
      "org.freedesktop.Notifications", "Notify",
      g_variant_new("(susssasa{sv}i)", shell.context.product_name.c_str(), 0u, icon.c_str(),
                    title.c_str(), body.c_str(), &actions, &hints, -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, on_notified,
      new NotifyCall{std::move(reply)});
  g_object_unref(bus);
}

}  // namespace

void serve_service_command(Shell::Impl& shell, const std::string& label, const std::string& name,
                           const std::string& args_json, Reply reply) {
  const auto& allowed = shell.context.main_window_permissions;
  if (std::find(allowed.begin(), allowed.end(), name) == allowed.end()) {
    reply(std::unexpected("Command " + name + " is not allowed for window " + label +
                          " by its permission set"));
    return;
  }
  const std::string rest = name.substr(std::string_view(app::kServiceCommandPrefix).size());
  const size_t bar = rest.find('|');
  const std::string service = rest.substr(0, bar), cmd = rest.substr(bar + 1);
  const Json args = parse_args(args_json);

  if (service == "window") {
    reply(window_command(shell, string_arg(args, "label", label), cmd));
  } else if (service == "app") {
    if (cmd == "name")
      reply(Json(shell.context.product_name));
    else if (cmd == "version")
      reply(Json(shell.context.version));
    else
      reply(Json(shell.context.identifier));
  } else if (service == "webview") {
    auto it = shell.views.find(label);
    const char* uri = it == shell.views.end() ? nullptr : webkit_web_view_get_uri(it->second);
    reply(uri ? Json(uri) : Json(nullptr));
  } else if (service == "store" && shell.store_enabled) {
    reply(store_command(shell, cmd, args));
  } else if (service == "notification" && shell.notifications_enabled) {
    if (cmd == "notify")
      notify(shell, args, std::move(reply));
    else if (cmd == "request_permission")
      reply(Json("granted"));
    else
      reply(Json(true));
  } else {
    reply(std::unexpected("Command " + name + " not found"));
  }
}

}  // namespace pendrel::shell
