#include "support/dovecot_server.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <sstream>

#include "process/process.hpp"

namespace pendrel::testing {

namespace {

// Dovecot's mail processes run as nobody (uid 0 is refused), so the tree they
// touch must be reachable by that user.
constexpr int kMailUid = 65534;
constexpr int kMailGid = 65534;

std::string conf_text(const std::filesystem::path& dir, const DovecotOptions& o, uint16_t imap,
                      uint16_t imaps) {
  std::string d = dir.string();
  std::ostringstream c;
  c << "base_dir = " << d << "/run\n"
    << "state_dir = " << d << "/state\n"
    << "log_path = " << d << "/dovecot.log\n"
    << "info_log_path = " << d << "/dovecot.log\n"
    << "protocols = imap\n"
    << "listen = 127.0.0.1\n"
    << "disable_plaintext_auth = no\n"
    // Without these, each failed login slows the following ones by seconds.
    << "auth_failure_delay = 0\n"
    << "auth_mechanisms = plain login xoauth2 oauthbearer\n"
    << "default_internal_user = nobody\n"
    << "default_internal_group = nogroup\n"
    << "default_login_user = dovenull\n"
    << "mail_location = maildir:" << d << "/mail/%u\n"
    << "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN " << d << "/passwd\n}\n"
    << "userdb {\n  driver = static\n  args = uid=" << kMailUid << " gid=" << kMailGid
    << " home=" << d << "/mail/%u\n}\n"
    << "service anvil {\n  unix_listener anvil-auth-penalty {\n    mode = 0\n  }\n}\n";
  if (o.tls) {
    c << "ssl = yes\n"
      << "ssl_cert = <" << d << "/cert.pem\n"
      << "ssl_key = <" << d << "/key.pem\n";
  } else {
    c << "ssl = no\n";
  }
  c << "service imap-login {\n  inet_listener imap {\n    port = " << imap << "\n  }\n";
  if (o.tls) c << "  inet_listener imaps {\n    port = " << imaps << "\n    ssl = yes\n  }\n";
  c << "}\n";
  return c.str();
}

}  // namespace

DovecotServer::DovecotServer(DovecotOptions options)
    : options_(std::move(options)), dir_("pendrel-dovecot") {
  error_ = start();
  if (!error_.empty()) stop();
}

DovecotServer::~DovecotServer() { stop(); }

std::string DovecotServer::start() {
  const auto& d = dir_.path();
  ::chmod(d.c_str(), 0755);
  std::filesystem::create_directories(d / "mail");
  if (::chown((d / "mail").c_str(), kMailUid, kMailGid) != 0) {
    return "chown of the mail directory failed (the harness needs root)";
  }
  std::string passwd;
  for (const auto& u : options_.users) passwd += u.name + ":{PLAIN}" + u.password + "::::::\n";
  write_file(d / "passwd", passwd, 0644);
  cert_path_ = d / "cert.pem";
  if (options_.tls) {
    auto cert = make_self_signed_cert(cert_path_, d / "key.pem");
    if (!cert) return cert.error();
  }
  conf_path_ = d / "dovecot.conf";
  // A port found free may be taken before Dovecot binds it; try a few.
  for (int attempt = 0; attempt < 3; ++attempt) {
    imap_port_ = find_free_port();
    uint16_t imaps = find_free_port();
    write_file(conf_path_, conf_text(d, options_, imap_port_, imaps), 0644);
    auto started = process_.start({"dovecot", "-F", "-c", conf_path_.string()}, d / "stdout.log",
                                  d / "stderr.log");
    if (!started) return started.error();
    bool up = wait_for_port(imap_port_, 5000) && (!options_.tls || wait_for_port(imaps, 5000));
    if (up && process_.running()) {
      imaps_port_ = options_.tls ? imaps : 0;
      return "";
    }
    process_.stop();
  }
  return "dovecot did not start:\n" + log();
}

void DovecotServer::stop() { process_.stop(); }

std::expected<std::string, std::string> DovecotServer::doveadm(const std::vector<std::string>& args,
                                                               const std::string& stdin_data) {
  std::vector<std::string> argv = {"doveadm", "-c", conf_path_.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  auto out =
      process::run_process(argv, {.stdin_data = stdin_data, .timeout = std::chrono::seconds(20)});
  if (!out) return std::unexpected(out.error());
  if (!out->success()) {
    return std::unexpected("doveadm failed (" + std::to_string(out->exit_code) +
                           "): " + out->stderr_bytes);
  }
  return out->stdout_bytes;
}

std::expected<uint32_t, std::string> DovecotServer::save_message(const std::string& user,
                                                                 const std::string& message,
                                                                 const std::string& mailbox) {
  if (mailbox != "INBOX") {
    auto list = doveadm({"mailbox", "list", "-u", user});
    if (!list) return std::unexpected(list.error());
    if (("\n" + *list).find("\n" + mailbox + "\n") == std::string::npos) {
      auto made = doveadm({"mailbox", "create", "-u", user, mailbox});
      if (!made) return std::unexpected(made.error());
    }
  }
  // The UID the next message gets, read before the save; tests save one
  // message at a time per mailbox.
  auto status = doveadm({"-f", "flow", "mailbox", "status", "-u", user, "uidnext", mailbox});
  if (!status) return std::unexpected(status.error());
  auto pos = status->find("uidnext=");
  if (pos == std::string::npos) return std::unexpected("no uidnext in: " + *status);
  uint32_t uid = static_cast<uint32_t>(std::stoul(status->substr(pos + 8)));
  auto saved = doveadm({"save", "-u", user, "-m", mailbox}, message);
  if (!saved) return std::unexpected(saved.error());
  return uid;
}

std::expected<std::string, std::string> DovecotServer::fetch(const std::string& user,
                                                             const std::string& fields,
                                                             uint32_t uid,
                                                             const std::string& mailbox) {
  return doveadm({"fetch", "-u", user, fields, "mailbox", mailbox, "uid", std::to_string(uid)});
}

std::expected<std::string, std::string> DovecotServer::flags(const std::string& user, uint32_t uid,
                                                             const std::string& mailbox) {
  auto out = doveadm(
      {"-f", "flow", "fetch", "-u", user, "flags", "mailbox", mailbox, "uid", std::to_string(uid)});
  if (!out) return out;
  std::string s = *out;
  auto pos = s.find("flags=");
  if (pos == std::string::npos)
    return std::unexpected("no such message: uid " + std::to_string(uid));
  s = s.substr(pos + 6);
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

std::expected<void, std::string> DovecotServer::add_flags(const std::string& user, uint32_t uid,
                                                          const std::string& flags,
                                                          const std::string& mailbox) {
  auto out =
      doveadm({"flags", "add", "-u", user, flags, "mailbox", mailbox, "uid", std::to_string(uid)});
  if (!out) return std::unexpected(out.error());
  return {};
}

std::string DovecotServer::log() const {
  std::string text;
  for (const char* name : {"dovecot.log", "stderr.log"}) {
    std::error_code ec;
    if (std::filesystem::exists(dir_.path() / name, ec)) text += read_file(dir_.path() / name);
  }
  return text;
}

}  // namespace pendrel::testing
