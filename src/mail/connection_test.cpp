#include "mail/connection_test.hpp"

#include <chrono>
#include <exception>

#include "mail/curl/curl_failure.hpp"
#include "runtime/runtime.hpp"
#include "text/text.hpp"

namespace pendrel::mail {

namespace {

constexpr std::chrono::seconds kProbeLimit{5};
constexpr long long kTestMaxTime = 12;
constexpr std::string_view kDot = " \u00B7 ";

using Clock = std::chrono::steady_clock;

uint64_t elapsed_ms(Clock::time_point start) {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

std::string ms(uint64_t v) { return std::to_string(v); }

// A failure that is not a refused login says what went wrong instead: no
// password was tried when the certificate, the TLS or the time failed.
std::string failure_text(const CurlFailure& failure) { return ", but " + failure.text() + "."; }

// The login lines shared by both tests, after their own fixed lines.
void add_login_block(CurlConfig& c, MailProtocol protocol, std::string_view scheme,
                     const ConnectionTestArgs& args, const MailCredentials& creds) {
  c.number("max-time", kTestMaxTime).flag("silent").flag("show-error");
  add_auth_lines(c, args.username, creds.token, creds.password);
  add_tls_lines(c, protocol, scheme, args.port, args.security,
                args.allow_insecure_ssl.value_or(false));
}

// Both commands follow the same steps; only the configuration and the
// outcome table differ.
asio::awaitable<CommandResult> run_connection_test(
    ConnectionTestArgs args, CurlConfig (*build)(const ConnectionTestArgs&, const MailCredentials&),
    ConnectionTestResult (*judge)(const ConnectionTestArgs&, const ConnectionTestFindings&)) {
  try {
    auto start = Clock::now();
    ConnectionTestFindings f;
    f.reachable = co_await probe_tcp_socket(std::string(text::trim(args.host)) + ":" +
                                            std::to_string(args.port));
    f.probe_ms = elapsed_ms(start);
    if (!f.reachable) co_return encode_connection_test_result(judge(args, f));

    // Named: g++ 12 destroys temporaries of a co_await expression twice.
    std::string account_id = args.account_id;
    std::optional<std::string> password = args.password, token = args.oauth_token;
    auto creds = co_await choose_mail_credentials(std::move(account_id), std::move(password),
                                                  std::move(token));
    f.has_credentials = creds.any();
    if (!f.has_credentials) co_return encode_connection_test_result(judge(args, f));

    auto config = build(args, creds).text();
    if (!config) {
      f.run_ms = elapsed_ms(start);
      f.refusal = config.error();
      co_return encode_connection_test_result(judge(args, f));
    }
    auto outcome = co_await run_curl_config(std::move(*config));
    if (!outcome) co_return std::unexpected(outcome.error());
    f.run_ms = elapsed_ms(start);
    f.run = std::move(*outcome);
    co_return encode_connection_test_result(judge(args, f));
  } catch (const std::exception& e) {
    co_return std::unexpected(std::string(e.what()));
  }
}

}  // namespace

asio::awaitable<bool> probe_tcp_socket(std::string address) {
  auto colon = address.rfind(':');
  if (colon == std::string::npos) co_return false;
  std::string host = address.substr(0, colon);
  unsigned long port = 0;
  try {
    size_t used = 0;
    port = std::stoul(address.substr(colon + 1), &used);
    if (used != address.size() - colon - 1 || port > 65535) co_return false;
  } catch (const std::exception&) {
    co_return false;
  }
  auto endpoint = co_await runtime::resolve_first(host, static_cast<uint16_t>(port));
  if (!endpoint) co_return false;
  auto connected = co_await runtime::connect_with_deadline(*endpoint, kProbeLimit);
  co_return connected.status == runtime::ConnectStatus::connected;
}

Json encode_connection_test_result(const ConnectionTestResult& r) {
  Json j = Json::object();
  j["ok"] = r.ok;
  j["latency_ms"] = r.latency_ms;
  j["status_message"] = r.status_message;
  j["authenticated"] = r.authenticated;
  return j;
}

CurlConfig imap_test_config(const ConnectionTestArgs& args, const MailCredentials& creds) {
  auto scheme = mail_scheme(MailProtocol::imap, args.port, args.security);
  CurlConfig c;
  c.quoted("url", mail_url(scheme, args.host, args.port, "/"));
  c.quoted("request", "STATUS INBOX (MESSAGES UNSEEN)");
  add_login_block(c, MailProtocol::imap, scheme, args, creds);
  return c;
}

CurlConfig smtp_test_config(const ConnectionTestArgs& args, const MailCredentials& creds) {
  auto scheme = mail_scheme(MailProtocol::smtp, args.port, args.security);
  CurlConfig c;
  c.quoted("url", mail_url(scheme, args.host, args.port, ""));
  add_login_block(c, MailProtocol::smtp, scheme, args, creds);
  return c;
}

ConnectionTestResult judge_imap_test(const ConnectionTestArgs& args,
                                     const ConnectionTestFindings& f) {
  if (!f.reachable) {
    return {false, f.probe_ms,
            "TCP connection to " + args.host + ":" + std::to_string(args.port) +
                " failed or timed out.",
            false};
  }
  if (!f.has_credentials) {
    return {true, f.probe_ms,
            "TCP socket reachable (" + ms(f.probe_ms) + " ms)" + std::string(kDot) +
                "Awaiting IMAP credentials to verify INBOX.",
            false};
  }
  const std::string reachable = "Socket reachable (" + ms(f.probe_ms) + " ms)";
  if (!f.run) return {false, f.run_ms, reachable + ", IMAP auth failed: " + f.refusal, false};
  if (!f.run->succeeded()) {
    const CurlFailure failure = describe_curl_failure(*f.run, kTestMaxTime);
    if (failure.kind == CurlFailure::Kind::login_refused)
      return {false, f.run_ms,
              reachable + ", IMAP auth failed: " +
                  (failure.detail.empty() ? failure.cause : failure.detail),
              false};
    return {false, f.run_ms, reachable + failure_text(failure), false};
  }
  std::string output = f.run->output_text();
  if (output.empty()) output = "INBOX Ready";
  return {true, f.run_ms,
          "TLS + IMAP Auth Verified (" + ms(f.run_ms) + " ms)" + std::string(kDot) + output, true};
}

ConnectionTestResult judge_smtp_test(const ConnectionTestArgs& args,
                                     const ConnectionTestFindings& f) {
  if (!f.reachable) {
    return {false, f.probe_ms,
            "TCP connection to SMTP server " + args.host + ":" + std::to_string(args.port) +
                " failed or timed out.",
            false};
  }
  if (!f.has_credentials) {
    return {
        true, f.probe_ms,
        "SMTP socket reachable (" + ms(f.probe_ms) + " ms). Awaiting SMTP password to verify AUTH.",
        false};
  }
  const std::string reached = "SMTP socket reached (" + ms(f.probe_ms) + " ms)";
  auto auth_failed = [&](const std::string& error) -> ConnectionTestResult {
    return {false, f.run_ms, reached + ", Authentication failed: " + error, false};
  };
  if (!f.run) return auth_failed(f.refusal);
  if (f.run->succeeded()) {
    return {true, f.run_ms, "SMTP TLS Connection & Handshake Verified (" + ms(f.run_ms) + " ms)",
            true};
  }
  const CurlFailure failure = describe_curl_failure(*f.run, kTestMaxTime);
  const std::string line = failure.detail.empty() ? failure.cause : failure.detail;
  const std::string lower = text::ascii_lower(line);
  // A server's refusal of the login may come back under another status, with
  // its 535 or its word for it in the line.
  if (failure.kind == CurlFailure::Kind::login_refused ||
      lower.find("authentication") != std::string::npos || lower.find("535") != std::string::npos)
    return auth_failed(line);
  // The login went through and only the command curl sends after it was
  // refused: the server and the credentials work.
  if (failure.kind == CurlFailure::Kind::command_refused) {
    return {true, f.run_ms,
            "SMTP TLS socket responsive (" + ms(f.run_ms) + " ms)" + std::string(kDot) +
                "Ready for dispatch.",
            true};
  }
  // Certificate, STARTTLS, time and protocol failures are failures.
  return {false, f.run_ms, reached + failure_text(failure), false};
}

asio::awaitable<CommandResult> imap_test_connection(ConnectionTestArgs args) {
  co_return co_await run_connection_test(std::move(args), imap_test_config, judge_imap_test);
}

asio::awaitable<CommandResult> smtp_test_connection(ConnectionTestArgs args) {
  co_return co_await run_connection_test(std::move(args), smtp_test_config, judge_smtp_test);
}

}  // namespace pendrel::mail
