// Stand-ins on the test's session bus for what the desktop would provide:
//   bus_standin watcher             a minimal StatusNotifierWatcher; prints
//                                   "<sender> <service>" per registered item
//   bus_standin failing-instance    owns the single-instance name and fails
//                                   every hand-over with a bus error
//   bus_standin notifications       a desktop notification service; prints
//                                   "<app>|<summary>|<body>" per notification
// Prints "ready" once its name is owned; ends when its standard input closes.
//   bus_standin close-window <id>   asks the X window <id> to close, as a
//                                   window manager's close button does
#include <X11/Xlib.h>
#include <gio/gio.h>
#include <sys/prctl.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* kWatcherXml =
    "<node><interface name='org.kde.StatusNotifierWatcher'>"
    "<method name='RegisterStatusNotifierItem'><arg type='s' direction='in'/></method>"
    "<method name='RegisterStatusNotifierHost'><arg type='s' direction='in'/></method>"
    "<property name='RegisteredStatusNotifierItems' type='as' access='read'/>"
    "<property name='IsStatusNotifierHostRegistered' type='b' access='read'/>"
    "<property name='ProtocolVersion' type='i' access='read'/>"
    "<signal name='StatusNotifierItemRegistered'><arg type='s'/></signal>"
    "</interface></node>";

const char* kInstanceXml =
    "<node><interface name='org.SingleInstance.DBus'>"
    "<method name='ExecuteCallback'><arg type='as' direction='in'/><arg type='s' direction='in'/>"
    "</method></interface></node>";

const char* kNotificationsXml =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/><arg type='i' "
    "direction='in'/>"
    "<arg type='u' direction='out'/></method>"
    "</interface></node>";

std::string g_items;

int close_window(unsigned long id) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 1;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = id;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, id, False, NoEventMask, &e);
  XCloseDisplay(d);
  return 0;
}

void on_call(GDBusConnection*, const gchar* sender, const gchar*, const gchar* iface,
             const gchar* method, GVariant* params, GDBusMethodInvocation* inv, gpointer) {
  if (g_strcmp0(iface, "org.SingleInstance.DBus") == 0) {
    g_dbus_method_invocation_return_dbus_error(inv, "org.freedesktop.DBus.Error.Failed",
                                               "hand-over refused by the stand-in");
    return;
  }
  if (g_strcmp0(method, "Notify") == 0) {
    const gchar *app = nullptr, *summary = nullptr, *body = nullptr;
    g_variant_get(params, "(&su&s&s&sasa{sv}i)", &app, nullptr, nullptr, &summary, &body, nullptr,
                  nullptr, nullptr);
    std::printf("%s|%s|%s\n", app, summary, body);
    std::fflush(stdout);
    g_dbus_method_invocation_return_value(inv, g_variant_new("(u)", 7u));
    return;
  }
  if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
    const gchar* service = nullptr;
    g_variant_get(params, "(&s)", &service);
    std::printf("%s %s\n", sender, service);
    std::fflush(stdout);
    g_items = service;
  }
  g_dbus_method_invocation_return_value(inv, nullptr);
}

GVariant* on_get(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* prop,
                 GError**, gpointer) {
  if (g_strcmp0(prop, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
  if (g_strcmp0(prop, "ProtocolVersion") == 0) return g_variant_new_int32(0);
  const gchar* items[] = {g_items.c_str(), nullptr};
  return g_variant_new_strv(items, g_items.empty() ? 0 : 1);
}

const GDBusInterfaceVTable kVTable = {on_call, on_get, nullptr, {}};

gboolean on_stdin(GIOChannel*, GIOCondition, gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "close-window" && argc > 2) return close_window(std::strtoul(argv[2], nullptr, 0));
  const bool watcher = mode == "watcher";
  const bool notifications = mode == "notifications";
  const char* name = watcher         ? "org.kde.StatusNotifierWatcher"
                     : notifications ? "org.freedesktop.Notifications"
                                     : "com.kestlesoft.pendrel.SingleInstance";
  const char* path = watcher         ? "/StatusNotifierWatcher"
                     : notifications ? "/org/freedesktop/Notifications"
                                     : "/com/kestlesoft/pendrel/SingleInstance";
  const char* xml = watcher ? kWatcherXml : notifications ? kNotificationsXml : kInstanceXml;
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    std::fprintf(stderr, "%s\n", error->message);
    return 1;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml, nullptr);
  g_dbus_connection_register_object(bus, path, node->interfaces[0], &kVTable, nullptr, nullptr,
                                    &error);
  GVariant* r = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                            "org.freedesktop.DBus", "RequestName",
                                            g_variant_new("(su)", name, 4u), G_VARIANT_TYPE("(u)"),
                                            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  guint32 got = 0;
  if (r) g_variant_get(r, "(u)", &got);
  if (got != 1) {
    std::fprintf(stderr, "could not own %s\n", name);
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  GIOChannel* in = g_io_channel_unix_new(0);
  g_io_add_watch(in, static_cast<GIOCondition>(G_IO_HUP | G_IO_IN | G_IO_ERR), on_stdin, loop);
  g_main_loop_run(loop);
  return 0;
}
