#include "support/keyring_session.hpp"

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "credentials/secret_store.hpp"
#include "process/process.hpp"
#include "runtime/runtime.hpp"
#include "text/text.hpp"

namespace pendrel::testing {
namespace {

using namespace std::chrono_literals;

// No service activation: nothing on this bus starts unless we start it, so a
// missing keyring shows as an error instead of a daemon that might prompt.
std::string bus_config(const std::filesystem::path& socket) {
  return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig>\n"
         "  <type>session</type>\n"
         "  <listen>unix:path=" +
         socket.string() +
         "</listen>\n"
         "  <policy context=\"default\">\n"
         "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
         "    <allow eavesdrop=\"true\"/>\n"
         "    <allow own=\"*\"/>\n"
         "  </policy>\n"
         "</busconfig>\n";
}

std::string failure(const std::string& step,
                    const std::expected<process::ProcessOutput, std::string>& r) {
  if (!r) return step + ": " + r.error();
  return step + " failed (exit " + std::to_string(r->exit_code) +
         "): " + text::lossy_utf8(r->stderr_bytes);
}

std::expected<process::ProcessOutput, std::string> run(const std::vector<std::string>& argv,
                                                       std::string input = {}) {
  // Every step of the set-up is bounded, so a broken desktop stack fails the
  // test instead of hanging it.
  return process::run_process(argv, {.stdin_data = std::move(input), .timeout = 10s});
}

// The daemons are not our children (they fork away), so a finished one may
// linger as a zombie that nobody reaps; that counts as gone.
bool alive(pid_t pid) {
  if (pid <= 0) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

}  // namespace

KeyringSession::KeyringSession() : dir_("pendrel-keyring") {}

std::expected<std::unique_ptr<KeyringSession>, std::string> KeyringSession::start() {
  std::unique_ptr<KeyringSession> s(new KeyringSession());
  const auto root = s->dir_.path();
  const auto home = root / "home";
  const auto runtime_dir = root / "run";
  std::filesystem::create_directories(home);
  std::filesystem::create_directories(runtime_dir);
  ::chmod(runtime_dir.c_str(), 0700);
  write_file(root / "bus.conf", bus_config(root / "bus"));

  auto bus = run({"dbus-daemon", "--config-file=" + (root / "bus.conf").string(), "--fork",
                  "--print-address=1", "--print-pid=1"});
  if (!bus || !bus->success()) return std::unexpected(failure("dbus-daemon", bus));
  std::istringstream lines(bus->stdout_bytes);
  std::string pid_line;
  std::getline(lines, s->bus_address_);
  std::getline(lines, pid_line);
  if (s->bus_address_.empty() || pid_line.empty())
    return std::unexpected("dbus-daemon printed no address: " + bus->stdout_bytes);
  s->bus_pid_ = static_cast<pid_t>(std::stol(pid_line));

  // The daemon must see only this session: its own HOME and runtime directory,
  // no keyring of an outer session to hand over to.
  auto keyring =
      run({"env", "-u", "GNOME_KEYRING_CONTROL", "-u", "XDG_DATA_HOME", "-u", "XDG_CONFIG_HOME",
           "-u", "XDG_CACHE_HOME", "HOME=" + home.string(),
           "XDG_RUNTIME_DIR=" + runtime_dir.string(), "DBUS_SESSION_BUS_ADDRESS=" + s->bus_address_,
           "gnome-keyring-daemon", "--unlock", "--components=secrets"},
          "pendrel-test-unlock");
  if (!keyring || !keyring->success())
    return std::unexpected(failure("gnome-keyring-daemon", keyring));

  s->bus_env_.emplace("DBUS_SESSION_BUS_ADDRESS", s->bus_address_);
  s->home_env_.emplace("HOME", home.string());

  // The unlocking call returns once the daemon has forked; it claims its bus
  // name a moment later.
  std::expected<process::ProcessOutput, std::string> owner;
  for (int attempt = 0; attempt < 500; ++attempt) {
    owner = run({"dbus-send", "--session", "--print-reply=literal", "--dest=org.freedesktop.DBus",
                 "/org/freedesktop/DBus", "org.freedesktop.DBus.GetConnectionUnixProcessID",
                 "string:org.freedesktop.secrets"});
    if (!owner || owner->success()) break;
    std::this_thread::sleep_for(10ms);
  }
  if (!owner || !owner->success())
    return std::unexpected(failure("finding the secret service", owner));
  // "   uint32 1234"
  auto pos = owner->stdout_bytes.find("uint32");
  if (pos == std::string::npos)
    return std::unexpected("unexpected dbus-send answer: " + owner->stdout_bytes);
  s->keyring_pid_ = static_cast<pid_t>(std::stol(owner->stdout_bytes.substr(pos + 6)));

  // A locked collection would raise a prompt and hang secret-tool; prove the
  // keyring answers before any test relies on it.
  auto probe = run({"secret-tool", "store", "--label=probe", "pendrel-test", "probe"}, "x");
  if (!probe || !probe->success()) return std::unexpected(failure("a probe store", probe));
  return s;
}

KeyringSession::~KeyringSession() {
  home_env_.reset();
  bus_env_.reset();
  if (keyring_pid_ > 0) ::kill(keyring_pid_, SIGTERM);
  if (bus_pid_ > 0) ::kill(bus_pid_, SIGTERM);
  // Give the daemons a moment to leave before their directory goes.
  for (int i = 0; i < 50; ++i) {
    if (!alive(keyring_pid_) && !alive(bus_pid_)) break;
    std::this_thread::sleep_for(10ms);
  }
}

std::expected<void, std::string> KeyringSession::store_password(const std::string& account_id,
                                                                const std::string& secret) {
  auto r = runtime::block_on(credentials::save_account_secret({account_id, secret, std::nullopt}));
  if (!r) return std::unexpected(r.error());
  return {};
}

std::expected<void, std::string> KeyringSession::store_token(const std::string& account_id,
                                                             const std::string& access_token) {
  credentials::OAuthToken token{access_token, std::nullopt, std::nullopt, std::nullopt};
  auto r = runtime::block_on(credentials::save_account_secret({account_id, "", token}));
  if (!r) return std::unexpected(r.error());
  return {};
}

}  // namespace pendrel::testing
