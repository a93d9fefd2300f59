#include "support/smtp_server.hpp"

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

namespace pendrel::testing {

namespace {

const char* mode_name(SmtpMode m) {
  switch (m) {
    case SmtpMode::plain:
      return "plain";
    case SmtpMode::starttls:
      return "starttls";
    case SmtpMode::tls:
      return "tls";
  }
  return "plain";
}

}  // namespace

SmtpServer::SmtpServer(SmtpOptions options) : options_(std::move(options)), dir_("pendrel-smtp") {
  if (options_.raw && options_.mode == SmtpMode::starttls) {
    error_ = "the raw recorder offers no STARTTLS: use plain or implicit TLS";
    return;
  }
  const auto& d = dir_.path();
  std::filesystem::create_directories(d / "messages");
  cert_path_ = d / "cert.pem";
  nlohmann::json opts = {{"mode", mode_name(options_.mode)},
                         {"user", options_.user},
                         {"password", options_.password},
                         {"dir", (d / "messages").string()},
                         {"disabledCommands", options_.disabled_commands},
                         {"authOptional", options_.auth_optional},
                         {"port", options_.port}};
  if (options_.token) opts["token"] = *options_.token;
  if (options_.mode != SmtpMode::plain) {
    auto cert = make_self_signed_cert(cert_path_, d / "key.pem");
    if (!cert) {
      error_ = cert.error();
      return;
    }
    opts["cert"] = cert_path_.string();
    opts["key"] = (d / "key.pem").string();
  }
  std::string script = std::string(PENDREL_SOURCE_DIR) + "/tests/support/node/" +
                       (options_.raw ? "raw_smtp_server.mjs" : "smtp_server.mjs");
  auto started = process_.start({"node", script, opts.dump()}, d / "stdout.log", d / "stderr.log");
  if (!started) {
    error_ = started.error();
    return;
  }
  // The script prints "READY <port>" once it listens.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    std::string out = read_file(d / "stdout.log");
    auto pos = out.find("READY ");
    if (pos != std::string::npos && out.find('\n', pos) != std::string::npos) {
      port_ = static_cast<uint16_t>(std::stoul(out.substr(pos + 6)));
      return;
    }
    if (!process_.running()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  error_ = "smtp server did not start:\n" + log();
  process_.stop();
}

std::vector<ReceivedMessage> SmtpServer::received() const {
  std::vector<ReceivedMessage> out;
  for (int n = 1;; ++n) {
    auto base = dir_.path() / "messages" / std::to_string(n);
    std::error_code ec;
    if (!std::filesystem::exists(base.string() + ".json", ec)) break;
    auto env = nlohmann::json::parse(read_file(base.string() + ".json"));
    ReceivedMessage m;
    if (env["user"].is_string()) m.user = env["user"].get<std::string>();
    if (env["mailFrom"].is_string()) m.mail_from = env["mailFrom"].get<std::string>();
    m.rcpt_to = env["rcptTo"].get<std::vector<std::string>>();
    if (env["ehlo"].is_string()) m.ehlo = env["ehlo"].get<std::string>();
    if (env["commands"].is_array()) m.commands = env["commands"].get<std::vector<std::string>>();
    m.data = read_file(base.string() + ".eml");
    out.push_back(std::move(m));
  }
  return out;
}

std::vector<std::string> SmtpServer::auth_attempts() const {
  std::vector<std::string> out;
  std::error_code ec;
  const auto p = dir_.path() / "messages" / "auth.log";
  if (!std::filesystem::exists(p, ec)) return out;
  std::string all = read_file(p);
  size_t start = 0;
  for (size_t nl; (nl = all.find('\n', start)) != std::string::npos; start = nl + 1)
    out.push_back(all.substr(start, nl - start));
  return out;
}

std::string SmtpServer::log() const {
  std::error_code ec;
  auto p = dir_.path() / "stderr.log";
  return std::filesystem::exists(p, ec) ? read_file(p) : std::string();
}

}  // namespace pendrel::testing
