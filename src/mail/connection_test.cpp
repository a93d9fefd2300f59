#include "mail/connection_test.hpp"

#include <chrono>
#include <exception>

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

// curl's exit status when its time limit ran out (CURLE_OPERATION_TIMEDOUT).
constexpr int kCurlTimedOut = 28;

// A server that took the connection and then said nothing never saw the
// password: the outcome must not send the user after one.
bool timed_out(const ConnectionTestFindings& f) {
  return f.run && f.run->exited && f.run->exit_code == kCurlTimedOut;
}

std::string no_answer_text(std::string_view protocol) {
  return ", but the " + std::string(protocol) + " server did not answer within " +
         std::to_string(kTestMaxTime) + " seconds.";
}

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
  if (timed_out(f))
    return {false, f.run_ms,
            "Socket reachable (" + ms(f.probe_ms) + " ms)" + no_answer_text("IMAP"), false};
  if (!f.run || !f.run->succeeded()) {
    std::string error = f.run ? f.run->error_text() : f.refusal;
    return {false, f.run_ms,
            "Socket reachable (" + ms(f.probe_ms) + " ms), IMAP auth failed: " + error, false};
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
  auto auth_failed = [&](const std::string& error) -> ConnectionTestResult {
    return {false, f.run_ms,
            "SMTP socket reached (" + ms(f.probe_ms) + " ms), Authentication failed: " + error,
            false};
  };
  if (!f.run) return auth_failed(f.refusal);
  if (timed_out(f))
    return {false, f.run_ms,
            "SMTP socket reached (" + ms(f.probe_ms) + " ms)" + no_answer_text("SMTP"), false};
  if (f.run->succeeded()) {
    return {true, f.run_ms, "SMTP TLS Connection & Handshake Verified (" + ms(f.run_ms) + " ms)",
            true};
  }
  std::string error = f.run->error_text();
  std::string lower = text::ascii_lower(error);
  // curl words a refused login "Login denied"; it mentions neither of the
  // other two words, and a wrong password must not pass for a success.
  if (lower.find("authentication") != std::string::npos || lower.find("535") != std::string::npos ||
      lower.find("login denied") != std::string::npos) {
    return auth_failed(error);
  }
  // The login went through and only the command curl sends after it was
  // refused: the server and the credentials work.
  if (error.find("Command failed") != std::string::npos) {
    return {true, f.run_ms,
            "SMTP TLS socket responsive (" + ms(f.run_ms) + " ms)" + std::string(kDot) +
                "Ready for dispatch.",
            true};
  }
  // Certificate, STARTTLS and protocol failures are failures.
  return {false, f.run_ms,
          "SMTP socket reached (" + ms(f.probe_ms) + " ms), SMTP handshake failed: " + error,
          false};
}

asio::awaitable<CommandResult> imap_test_connection(ConnectionTestArgs args) {
  co_return co_await run_connection_test(std::move(args), imap_test_config, judge_imap_test);
}

asio::awaitable<CommandResult> smtp_test_connection(ConnectionTestArgs args) {
  co_return co_await run_connection_test(std::move(args), smtp_test_config, judge_smtp_test);
}

}  // namespace pendrel::mail
