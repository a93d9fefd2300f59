#include "mail/curl/curl_config.hpp"

#include <signal.h>
#include <unistd.h>

#include <exception>
#include <string>

#include "process/async_process.hpp"
#include "process/process.hpp"
#include "runtime/runtime.hpp"
#include "text/text.hpp"

namespace pendrel::mail {

std::expected<std::string, std::string> escape_curl_value(std::string_view value) {
  // A NUL would end curl's reading of the line early and the rest of it
  // (with whatever directive follows) would be lost or misread.
  if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
    return std::unexpected(std::string(kLineBreakRefusal));
  }
  // Both passes are per character, so one sweep gives the same text as two as
  // long as the backslash is handled before the quote it may precede.
  std::string out;
  out.reserve(value.size() + 8);
  for (char c : value) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '"') {
      out += "\\\"";
    } else {
      out += c;
    }
  }
  return out;
}

void CurlConfig::refuse(std::string_view why) {
  if (refusal_.empty()) refusal_ = why;
}

CurlConfig& CurlConfig::quoted(std::string_view name, std::string_view value) {
  if (refused()) return *this;
  auto escaped = escape_curl_value(value);
  if (!escaped) {
    refuse(escaped.error());
    return *this;
  }
  text_.append(name);
  text_ += " = \"";
  text_ += *escaped;
  text_ += "\"\n";
  return *this;
}

CurlConfig& CurlConfig::number(std::string_view name, long long value) {
  if (refused()) return *this;
  text_.append(name);
  text_ += " = ";
  text_ += std::to_string(value);
  text_ += '\n';
  return *this;
}

CurlConfig& CurlConfig::flag(std::string_view name) {
  if (refused()) return *this;
  text_.append(name);
  text_ += '\n';
  return *this;
}

CurlConfig& CurlConfig::user_with_password(std::string_view user, std::string_view password) {
  if (refused()) return *this;
  auto u = escape_curl_value(user);
  auto p = escape_curl_value(password);
  if (!u || !p) {
    refuse(kLineBreakRefusal);
    return *this;
  }
  if (user.find(':') != std::string_view::npos) {
    refuse(kUserColonRefusal);
    return *this;
  }
  text_ += "user = \"";
  text_ += *u;
  text_ += ':';
  text_ += *p;
  text_ += "\"\n";
  return *this;
}

CurlConfig& CurlConfig::user(std::string_view user) {
  // Split at its colon, the name's rest would be dropped as a password.
  if (!refused() && user.find(':') != std::string_view::npos) refuse(kUserColonRefusal);
  return quoted("user", user);
}

std::expected<std::string, std::string> CurlConfig::text() const {
  if (refused()) return std::unexpected(refusal_);
  return text_;
}

std::vector<std::string> curl_argv(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"curl", "-q"});
  return arguments;
}

std::string mail_scheme(MailProtocol protocol, uint16_t port, std::string_view security) {
  bool ssl = security.find("SSL") != std::string_view::npos;
  if (protocol == MailProtocol::imap) return (port == 993 || ssl) ? "imaps" : "imap";
  return (port == 465 || ssl) ? "smtps" : "smtp";
}

std::string mail_url(std::string_view scheme, std::string_view host, uint16_t port,
                     std::string_view path) {
  std::string url(scheme);
  url += "://";
  url += text::trim(host);
  url += ':';
  url += std::to_string(port);
  url += path;
  return url;
}

bool needs_ssl_reqd(MailProtocol protocol, std::string_view scheme, uint16_t port,
                    std::string_view security) {
  bool starttls = security.find("STARTTLS") != std::string_view::npos;
  if (protocol == MailProtocol::imap) return scheme == "imap" && (port == 143 || starttls);
  // A chosen STARTTLS is required on every port: without the flag a server
  // that offers no upgrade would get the password in the clear. Only the
  // unchosen case keeps the relay ports plain.
  if (starttls) return true;
  if (port == 25 || port == 1025) return false;
  return scheme == "smtp" || port == 587 || starttls;
}

std::string security_used(MailProtocol protocol, std::string_view scheme, uint16_t port,
                          std::string_view security) {
  const std::string name = protocol == MailProtocol::imap ? "IMAP" : "SMTP";
  if (scheme.ends_with('s')) return name + "S";
  if (needs_ssl_reqd(protocol, scheme, port, security)) return name + " with STARTTLS";
  return name + " without encryption";
}

void add_auth_lines(CurlConfig& config, std::string_view username,
                    const std::optional<std::string>& token,
                    const std::optional<std::string>& password) {
  if (token) {
    config.quoted("oauth2-bearer", *token);
    config.user(username);
  } else if (password) {
    config.user_with_password(username, *password);
  }
}

void add_tls_lines(CurlConfig& config, MailProtocol protocol, std::string_view scheme,
                   uint16_t port, std::string_view security, bool allow_insecure) {
  if (needs_ssl_reqd(protocol, scheme, port, security)) config.flag("ssl-reqd");
  if (allow_insecure) config.flag("insecure");
}

std::string CurlRun::output_text() const {
  return std::string(text::trim(text::lossy_utf8(stdout_bytes)));
}

std::string CurlRun::error_text() const {
  return std::string(text::trim(text::lossy_utf8(stderr_bytes)));
}

namespace {

CurlOutcome curl_outcome(std::expected<process::ProcessOutput, std::string> out) {
  if (!out) return std::unexpected(out.error());
  CurlRun run;
  run.exited = out->exited;
  run.exit_code = out->exit_code;
  run.stdout_bytes = std::move(out->stdout_bytes);
  run.stderr_bytes = std::move(out->stderr_bytes);
  return run;
}

}  // namespace

CurlOutcome run_curl_config_blocking(const std::string& config,
                                     std::optional<std::chrono::milliseconds> limit,
                                     int upload_fd) {
  process::RunOptions options;
  options.stdin_data = config;
  options.timeout = limit;
  options.child_fd3 = upload_fd;
  return curl_outcome(process::run_process(curl_argv({"-K", "-"}), options));
}

StartedCurl::StartedCurl() {
  auto child = process::spawn_piped(curl_argv({"-K", "-"}), true);
  if (!child) {
    pid_ = std::unexpected(child.error());
    return;
  }
  pid_ = child->pid;
  stdin_fd_ = child->stdin_fd;
  stdout_fd_ = child->stdout_fd;
  stderr_fd_ = child->stderr_fd;
}

StartedCurl::~StartedCurl() {
  if (!pid_ || used_) return;
  kill(*pid_, SIGKILL);
  for (int fd : {stdin_fd_, stdout_fd_, stderr_fd_}) close(fd);
  (void)process::wait_status(*pid_);
}

CurlOutcome StartedCurl::run(const std::string& config,
                             std::optional<std::chrono::milliseconds> limit,
                             const std::function<void(std::string_view)>& on_error_output) {
  if (!pid_) return std::unexpected(pid_.error());
  if (used_) return std::unexpected(std::string("curl run already used"));
  used_ = true;
  process::RunOptions options;
  options.stdin_data = config;
  options.timeout = limit;
  return curl_outcome(process::finish_piped(
      process::PipedChild{*pid_, stdin_fd_, stdout_fd_, stderr_fd_}, options, on_error_output));
}

asio::awaitable<CurlOutcome> run_curl_config(std::string config) {
  process::RunOptions options;
  options.stdin_data = std::move(config);
  // Made before the co_await: g++ 12 cannot keep an initializer list alive in a
  // coroutine's co_await expression.
  std::vector<std::string> argv = curl_argv({"-K", "-"});
  CurlOutcome outcome;
  try {
    // Awaited on the event loop: a run that waits on a slow server holds no thread.
    outcome = curl_outcome(co_await process::async_run_process(std::move(argv), options));
  } catch (const std::exception& e) {
    outcome = std::unexpected(std::string(e.what()));
  }
  co_return outcome;
}

}  // namespace pendrel::mail
