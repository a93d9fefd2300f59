// One running instance per session bus: the first start owns the name and
// serves the callback object; a later start calls it with its own arguments
// and working directory and then ends.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell/shell_impl.hpp"

namespace pendrel::shell {

struct SingleInstance {
  GDBusConnection* bus = nullptr;
  guint registration = 0;
  std::string name;
  bool owner = false;
  SecondInstanceCallback callback;
};

namespace {

constexpr const char* kInterface = "org.SingleInstance.DBus";
constexpr const char* kIntrospection =
    "<node><interface name='org.SingleInstance.DBus'>"
    "<method name='ExecuteCallback'>"
    "<arg name='argv' type='as' direction='in'/><arg name='cwd' type='s' direction='in'/>"
    "</method></interface></node>";

std::string object_path_for(const std::string& name) {
  std::string path = "/" + name;
  for (char& c : path) {
    if (c == '.')
      c = '/';
    else if (c == '-')
      c = '_';
  }
  return path;
}

std::vector<std::string> own_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> args;
  std::string arg;
  while (std::getline(in, arg, '\0')) args.push_back(arg);
  return args;
}

void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                    GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  auto* s = static_cast<SingleInstance*>(data);
  if (g_strcmp0(method, "ExecuteCallback") != 0) {
    g_dbus_method_invocation_return_dbus_error(
        invocation, "org.freedesktop.DBus.Error.UnknownMethod", "unknown method");
    return;
  }
  GVariantIter* iter = nullptr;
  const gchar* cwd = nullptr;
  g_variant_get(parameters, "(as&s)", &iter, &cwd);
  std::vector<std::string> args;
  const gchar* a = nullptr;
  while (g_variant_iter_next(iter, "&s", &a)) args.emplace_back(a);
  g_variant_iter_free(iter);
  std::string dir = cwd ? cwd : "";
  // Answer first: the later start waits only for the hand-over, not for us.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  if (s->callback) s->callback(std::move(args), std::move(dir));
}

const GDBusInterfaceVTable kVTable = {on_method_call, nullptr, nullptr, {}};

std::string take_error(GError* e) {
  std::string m = e ? e->message : "unknown error";
  if (e) g_error_free(e);
  return m;
}

}  // namespace

std::expected<SingleInstancePtr, std::string> start_single_instance(
    const std::string& identifier, SecondInstanceCallback callback) {
  SingleInstancePtr s(new SingleInstance);
  s->name = identifier + ".SingleInstance";
  s->callback = std::move(callback);
  const std::string path = object_path_for(s->name);
  GError* error = nullptr;
  s->bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!s->bus) return std::unexpected(take_error(error));

  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  s->registration = g_dbus_connection_register_object(
      s->bus, path.c_str(), g_dbus_node_info_lookup_interface(node, kInterface), &kVTable, s.get(),
      nullptr, &error);
  g_dbus_node_info_unref(node);
  if (s->registration == 0) return std::unexpected(take_error(error));

  GVariant* answer = g_dbus_connection_call_sync(
      s->bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "RequestName", g_variant_new("(su)", s->name.c_str(), 0x4u /* DO_NOT_QUEUE */),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  if (!answer) return std::unexpected(take_error(error));
  guint32 reply = 0;
  g_variant_get(answer, "(u)", &reply);
  g_variant_unref(answer);
  if (reply == 1 /* primary owner */ || reply == 4 /* already owner */) {
    s->owner = true;
    return s;
  }

  // Someone else runs: hand over and end.
  g_dbus_connection_unregister_object(s->bus, s->registration);
  s->registration = 0;
  std::error_code ec;
  const std::string cwd = std::filesystem::current_path(ec).string();
  std::vector<std::string> args = own_arguments();
  GVariantBuilder argv;
  g_variant_builder_init(&argv, G_VARIANT_TYPE("as"));
  for (const auto& a : args) g_variant_builder_add(&argv, "s", a.c_str());
  GVariant* done =
      g_dbus_connection_call_sync(s->bus, s->name.c_str(), path.c_str(), kInterface,
                                  "ExecuteCallback", g_variant_new("(ass)", &argv, cwd.c_str()),
                                  nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  if (!done) {
    return std::unexpected("failed to forward arguments to the running instance: " +
                           take_error(error));
  }
  g_variant_unref(done);
  stop_single_instance(*s);
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(0);
}

void SingleInstanceDeleter::operator()(SingleInstance* s) const { delete s; }

void stop_single_instance(SingleInstance& s) {
  if (!s.bus) return;
  if (s.registration) g_dbus_connection_unregister_object(s.bus, s.registration);
  if (s.owner) {
    GVariant* r = g_dbus_connection_call_sync(
        s.bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "ReleaseName", g_variant_new("(s)", s.name.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, 2000,
        nullptr, nullptr);
    if (r) g_variant_unref(r);
  }
  g_dbus_connection_flush_sync(s.bus, nullptr, nullptr);
  g_object_unref(s.bus);
  s.bus = nullptr;
  s.registration = 0;
  s.owner = false;
}

}  // namespace pendrel::shell
