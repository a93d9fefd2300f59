// A real SMTP server for tests (npm smtp-server under node): AUTH PLAIN, LOGIN
// and XOAUTH2 against one configured user, password and bearer token; plain,
// STARTTLS or implicit TLS with a self-signed certificate made per run; every
// accepted message recorded with its envelope and exact bytes. Listens on
// 127.0.0.1 on a free port; killed and reaped by the destructor. In raw mode
// a hand-written recorder (tests/support/node/raw_smtp_server.mjs) stands in:
// it takes any login and keeps the wire as it came, dot-stuffing included.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/server_process.hpp"
#include "support/temp_home.hpp"

namespace pendrel::testing {

enum class SmtpMode { plain, starttls, tls };

struct SmtpOptions {
  SmtpMode mode = SmtpMode::starttls;
  std::string user = "alice";
  std::string password = "alice-pass";
  // The one bearer token XOAUTH2 accepts; none means XOAUTH2 always fails.
  std::optional<std::string> token;
  // Commands the server answers as unknown, e.g. {"HELP"}.
  std::vector<std::string> disabled_commands;
  // Accept mail without AUTH.
  bool auth_optional = false;
  // Record the wire as it came (plain or implicit TLS only; any login is
  // taken, so user, password, token and disabled commands do not apply).
  bool raw = false;
  // The port to listen on; 0 picks a free one. A fixed low port needs the
  // private network namespace.
  uint16_t port = 0;
};

struct ReceivedMessage {
  std::optional<std::string> user;  // the AUTH user, none when not logged in
  std::string mail_from;
  std::vector<std::string> rcpt_to;
  std::string data;  // exact bytes as received after DATA (raw: before un-stuffing)
  // Raw mode only: the EHLO (or HELO) name and every command line of the
  // message's transaction as written, from the greeting or the last message on.
  std::string ehlo;
  std::vector<std::string> commands;
};

class SmtpServer {
 public:
  explicit SmtpServer(SmtpOptions options = {});
  ~SmtpServer() = default;
  SmtpServer(const SmtpServer&) = delete;
  SmtpServer& operator=(const SmtpServer&) = delete;

  // Empty when the server is up; otherwise why not.
  const std::string& error() const { return error_; }
  uint16_t port() const { return port_; }
  const std::filesystem::path& dir() const { return dir_.path(); }
  const std::filesystem::path& cert_path() const { return cert_path_; }

  // The messages accepted so far, in order of arrival.
  std::vector<ReceivedMessage> received() const;
  // Every AUTH attempt so far as "METHOD user", in order, accepted or not.
  std::vector<std::string> auth_attempts() const;
  // The server's error output, for failure messages.
  std::string log() const;

 private:
  SmtpOptions options_;
  TempDir dir_;
  std::filesystem::path cert_path_;
  uint16_t port_ = 0;
  std::string error_;
  ServerProcess process_;
};

}  // namespace pendrel::testing
