// IMAP and SMTP connection tests: a TCP probe, then one curl run that logs in.
#pragma once

#include <asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "mail/curl/curl_config.hpp"
#include "mail/mail_credentials.hpp"
#include "text/json.hpp"

namespace pendrel::mail {

struct ConnectionTestArgs {
  std::string account_id;
  std::string host;
  uint16_t port = 0;
  std::string security;
  std::string username;
  std::optional<std::string> password;
  std::optional<bool> allow_insecure_ssl;
  std::optional<std::string> oauth_token;
};

struct ConnectionTestResult {
  bool ok = false;
  uint64_t latency_ms = 0;
  std::string status_message;
  bool authenticated = false;
};

asio::awaitable<CommandResult> imap_test_connection(ConnectionTestArgs args);
asio::awaitable<CommandResult> smtp_test_connection(ConnectionTestArgs args);

// "host:port" (split at the last colon): true when the first resolved address
// accepts a TCP connection within 5 seconds; the connection is closed at once.
asio::awaitable<bool> probe_tcp_socket(std::string address);

// {"ok":..,"latency_ms":..,"status_message":..,"authenticated":..} in this order.
Json encode_connection_test_result(const ConnectionTestResult& result);

// The pure core, apart from the I/O so that it can be checked line by line.
CurlConfig imap_test_config(const ConnectionTestArgs& args, const MailCredentials& creds);
CurlConfig smtp_test_config(const ConnectionTestArgs& args, const MailCredentials& creds);

// What a test found, for the outcome tables. `run` is the finished run, or
// none when a value was refused (then `refusal` stands in for its error text).
struct ConnectionTestFindings {
  bool reachable = false;
  bool has_credentials = false;
  uint64_t probe_ms = 0;
  uint64_t run_ms = 0;
  std::optional<CurlRun> run;
  std::string refusal;
};

ConnectionTestResult judge_imap_test(const ConnectionTestArgs& args,
                                     const ConnectionTestFindings& f);
ConnectionTestResult judge_smtp_test(const ConnectionTestArgs& args,
                                     const ConnectionTestFindings& f);

}  // namespace pendrel::mail
