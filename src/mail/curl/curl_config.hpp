// Curl configuration text (handed to `curl -K -` on standard input, so that no
// user name, password or token ever stands on a command line), the building
// rules every mail command shares, and the one way a run is carried out.
#pragma once

#include <asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pendrel::mail {

// Answered instead of a run when a value would break the line structure of the
// configuration. It never repeats the value: the value may be a password.
inline constexpr std::string_view kLineBreakRefusal =
    "A setting holds a line break (carriage return or line feed) or a NUL character and was not "
    "passed to curl.";

// Answered instead of a run for a user name holding a colon: curl splits its
// `user` value at the first colon, so the rest of the name would go to the
// server as the start of the password.
inline constexpr std::string_view kUserColonRefusal =
    "The user name holds a colon (\":\"), which curl would take for the start of the password; "
    "it was not passed to curl.";

// Backslashes doubled first, then each double quote preceded by a backslash;
// nothing else is touched. A value holding CR or LF is refused with
// kLineBreakRefusal, and so is one holding NUL.
std::expected<std::string, std::string> escape_curl_value(std::string_view value);

// Builds the text line by line. A refused value does not throw: the builder
// remembers the refusal, writes nothing more, and text() answers it, so a
// command can add all its lines and check once.
class CurlConfig {
 public:
  // name = "escaped value"
  CurlConfig& quoted(std::string_view name, std::string_view value);
  // name = 12
  CurlConfig& number(std::string_view name, long long value);
  // name
  CurlConfig& flag(std::string_view name);
  // user = "escaped user:escaped password" (each side escaped on its own).
  CurlConfig& user_with_password(std::string_view user, std::string_view password);
  // user = "escaped user": the login name alone (beside a bearer token).
  CurlConfig& user(std::string_view user);

  bool refused() const { return !refusal_.empty(); }
  // The whole text, every line ended by a line feed, or the refusal text of
  // the first value refused (kLineBreakRefusal, kUserColonRefusal).
  std::expected<std::string, std::string> text() const;

 private:
  void refuse(std::string_view why);
  std::string text_;
  std::string refusal_;
};

// "curl", then "-q" (which must come first: it keeps the user's ~/.curlrc
// from adding its own options, a trace file or a proxy, to our runs), then
// the given arguments.
std::vector<std::string> curl_argv(std::vector<std::string> arguments);

enum class MailProtocol { imap, smtp };

// "imaps"/"imap" or "smtps"/"smtp" from the port and the security setting
// (which is only searched for "SSL", case-sensitively).
std::string mail_scheme(MailProtocol protocol, uint16_t port, std::string_view security);

// scheme://trimmed-host:port{path}; the caller writes it with quoted("url", ...).
std::string mail_url(std::string_view scheme, std::string_view host, uint16_t port,
                     std::string_view path);

// Whether the TLS-required flag belongs in the configuration.
bool needs_ssl_reqd(MailProtocol protocol, std::string_view scheme, uint16_t port,
                    std::string_view security);

// How a run with these settings reaches the server, for the texts that tell
// the user: "IMAPS" / "SMTPS" (implicit TLS), "IMAP with STARTTLS" / "SMTP
// with STARTTLS" (required by ssl-reqd, so a run that succeeded used it), or
// "IMAP without encryption" / "SMTP without encryption".
std::string security_used(MailProtocol protocol, std::string_view scheme, uint16_t port,
                          std::string_view security);

// With a token: oauth2-bearer then the bare user (a password is dropped). With
// a password only: user = "user:password". With neither: nothing. A present
// but empty value still counts as present.
void add_auth_lines(CurlConfig& config, std::string_view username,
                    const std::optional<std::string>& token,
                    const std::optional<std::string>& password);

// ssl-reqd (when the rule asks for it) then insecure (when allowed), in that
// order; both come after the authentication lines.
void add_tls_lines(CurlConfig& config, MailProtocol protocol, std::string_view scheme,
                   uint16_t port, std::string_view security, bool allow_insecure);

// A run that finished: exit status and both outputs as collected.
struct CurlRun {
  bool exited = false;  // false when ended by a signal
  int exit_code = -1;
  std::string stdout_bytes;
  std::string stderr_bytes;

  // Exactly a normal exit with status 0.
  bool succeeded() const { return exited && exit_code == 0; }
  // Lossy UTF-8, trimmed.
  std::string output_text() const;
  std::string error_text() const;
};

// A finished run, or the operating system's error text when curl could not be
// started or waited for.
using CurlOutcome = std::expected<CurlRun, std::string>;

// Runs `curl -q -K -` (found through PATH) with the configuration written whole
// to its standard input, which is then closed; collects both outputs. Blocks:
// for code already on the blocking pool (sending wraps it with its file).
// With a `limit`, a run still going after it is killed (and answered as
// ended by a signal, with what it wrote until then); without one, the
// configuration's max-time bounds each of its transfers.
// `upload_fd`, when not -1, is handed to curl as its descriptor 3.
CurlOutcome run_curl_config_blocking(const std::string& config,
                                     std::optional<std::chrono::milliseconds> limit = std::nullopt,
                                     int upload_fd = -1);

// A curl run started before its configuration is known: loading the program
// and its libraries, a good part of a short run, overlaps other work (the
// listing a fetch run depends on). Blocking, like run_curl_config_blocking.
class StartedCurl {
 public:
  // Starts `curl -q -K -`, which waits for its configuration on standard input.
  StartedCurl();
  // A run never handed its configuration is killed and reaped.
  ~StartedCurl();
  StartedCurl(const StartedCurl&) = delete;
  StartedCurl& operator=(const StartedCurl&) = delete;

  // Hands the configuration over and answers as run_curl_config_blocking
  // does; only once. `on_error_output` sees each piece of standard error as
  // it arrives, while the run goes on.
  CurlOutcome run(const std::string& config,
                  std::optional<std::chrono::milliseconds> limit = std::nullopt,
                  const std::function<void(std::string_view)>& on_error_output = {});

 private:
  std::expected<int, std::string> pid_;
  int stdin_fd_ = -1, stdout_fd_ = -1, stderr_fd_ = -1;
  bool used_ = false;
};

// The same, awaited without holding a thread (the child's pipes and exit are
// waited for on the event loop); a failure comes back as its error text
// rather than as an exception.
asio::awaitable<CurlOutcome> run_curl_config(std::string config);

}  // namespace pendrel::mail
