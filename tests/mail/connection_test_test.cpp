// Connection tests: the configurations line by line and the outcome tables,
// then the whole commands against a real Dovecot and a real SMTP server on
// 127.0.0.1, through the real curl (behind a wrapper that records the argument
// list each run actually received).
#include "mail/connection_test.hpp"

#include <gtest/gtest.h>

#include <future>
#include <regex>
#include <tuple>

#include "runtime/runtime.hpp"
#include "support/dovecot_server.hpp"
#include "support/keyring_session.hpp"
#include "support/netns.hpp"
#include "support/path_stand_in.hpp"
#include "support/server_process.hpp"
#include "support/smtp_server.hpp"
#include "support/temp_home.hpp"

namespace pendrel::mail {
namespace {

using testing::DovecotOptions;
using testing::DovecotServer;
using testing::ScopedEnv;
using testing::SmtpMode;
using testing::SmtpOptions;
using testing::SmtpServer;
using testing::TempDir;
using testing::TempHome;

const std::string kDot = " \u00B7 ";

ConnectionTestArgs args_for(std::string host, uint16_t port, std::string security) {
  ConnectionTestArgs a;
  a.account_id = "acct-1";
  a.host = std::move(host);
  a.port = port;
  a.security = std::move(security);
  a.username = "alice";
  return a;
}

// ---- the pure core --------------------------------------------------------

TEST(ConnectionTestConfig, ImapLinesInOrder) {
  auto a = args_for(" mail.example.org ", 143, "None");
  a.allow_insecure_ssl = true;
  auto text = imap_test_config(a, {.password = "p\"w", .token = std::nullopt}).text();
  EXPECT_EQ(*text,
            "url = \"imap://mail.example.org:143/\"\n"
            "request = \"STATUS INBOX (MESSAGES UNSEEN)\"\n"
            "max-time = 12\n"
            "silent\n"
            "show-error\n"
            "user = \"alice:p\\\"w\"\n"
            "ssl-reqd\n"
            "insecure\n");
  auto tls = args_for("h", 993, "SSL/TLS");
  EXPECT_EQ(*imap_test_config(tls, {.password = "pw", .token = "tok"}).text(),
            "url = \"imaps://h:993/\"\n"
            "request = \"STATUS INBOX (MESSAGES UNSEEN)\"\n"
            "max-time = 12\n"
            "silent\n"
            "show-error\n"
            "oauth2-bearer = \"tok\"\n"
            "user = \"alice\"\n");
}

TEST(ConnectionTestConfig, SmtpLinesInOrder) {
  auto a = args_for("smtp.example.org", 587, "STARTTLS");
  a.allow_insecure_ssl = false;
  EXPECT_EQ(*smtp_test_config(a, {.password = "pw", .token = std::nullopt}).text(),
            "url = \"smtp://smtp.example.org:587\"\n"
            "max-time = 12\n"
            "silent\n"
            "show-error\n"
            "user = \"alice:pw\"\n"
            "ssl-reqd\n");
  auto b = args_for("h", 465, "SSL/TLS");
  b.allow_insecure_ssl = true;
  EXPECT_EQ(*smtp_test_config(b, {.password = std::nullopt, .token = "t"}).text(),
            "url = \"smtps://h:465\"\n"
            "max-time = 12\n"
            "silent\n"
            "show-error\n"
            "oauth2-bearer = \"t\"\n"
            "user = \"alice\"\n"
            "insecure\n");
}

TEST(ConnectionTestConfig, LineBreakInAnyValueRefuses) {
  auto host = args_for("h\nx", 143, "None");
  EXPECT_TRUE(imap_test_config(host, {.password = "pw", .token = std::nullopt}).refused());
  auto user = args_for("h", 587, "None");
  user.username = "al\rice";
  EXPECT_TRUE(smtp_test_config(user, {.password = "pw", .token = std::nullopt}).refused());
  auto ok = args_for("h", 587, "None");
  EXPECT_TRUE(smtp_test_config(ok, {.password = std::nullopt, .token = "t\n"}).refused());
}

TEST(ConnectionTestResultJson, KeysInOrderCompact) {
  ConnectionTestResult r{true, 42, "a \"b\" \u00B7 c", false};
  EXPECT_EQ(to_compact_json(encode_connection_test_result(r)),
            "{\"ok\":true,\"latency_ms\":42,\"status_message\":\"a \\\"b\\\" \u00B7 c\","
            "\"authenticated\":false}");
}

CurlRun finished(int code, std::string out, std::string err) {
  return CurlRun{true, code, std::move(out), std::move(err)};
}

ConnectionTestFindings unreachable(uint64_t probe) {
  ConnectionTestFindings f;
  f.probe_ms = probe;
  return f;
}

ConnectionTestFindings without_credentials(uint64_t probe) {
  ConnectionTestFindings f;
  f.reachable = true;
  f.probe_ms = probe;
  return f;
}

ConnectionTestFindings refused(std::string text) {
  ConnectionTestFindings f;
  f.reachable = true;
  f.has_credentials = true;
  f.probe_ms = 3;
  f.run_ms = 4;
  f.refusal = std::move(text);
  return f;
}

ConnectionTestFindings ran(CurlRun run) {
  return {.reachable = true,
          .has_credentials = true,
          .probe_ms = 3,
          .run_ms = 70,
          .run = std::move(run),
          .refusal = ""};
}

TEST(ConnectionTestOutcome, ImapTable) {
  auto a = args_for(" host ", 143, "None");
  struct Case {
    ConnectionTestFindings f;
    ConnectionTestResult want;
  };
  const Case cases[] = {
      {unreachable(5), {false, 5, "TCP connection to  host :143 failed or timed out.", false}},
      {without_credentials(4),
       {true, 4,
        "TCP socket reachable (4 ms)" + kDot + "Awaiting IMAP credentials to verify INBOX.",
        false}},
      {ran(finished(67, "", " curl: (67) Login denied\n")),
       {false, 70, "Socket reachable (3 ms), IMAP auth failed: curl: (67) Login denied", false}},
      {refused("R"), {false, 4, "Socket reachable (3 ms), IMAP auth failed: R", false}},
      {ran(finished(0, "* STATUS INBOX (MESSAGES 3 UNSEEN 2)\r\n", "")),
       {true, 70,
        "TLS + IMAP Auth Verified (70 ms)" + kDot + "* STATUS INBOX (MESSAGES 3 UNSEEN 2)", true}},
      {ran(finished(0, " \n", "")),
       {true, 70, "TLS + IMAP Auth Verified (70 ms)" + kDot + "INBOX Ready", true}},
      // Out of time: no word of a login that never happened.
      {ran(finished(28, "", "curl: (28) Operation timed out after 12000 milliseconds")),
       {false, 70, "Socket reachable (3 ms), but the server did not answer within 12 seconds.",
        false}},
      // No password was tried: the cause, and curl's first line without its help text.
      {ran(finished(
           60, "",
           "curl: (60) SSL certificate problem: self-signed certificate\n"
           "More details here: https://curl.se/docs/sslcerts.html\n\ncurl failed to verify")),
       {false, 70,
        "Socket reachable (3 ms), but the certificate is not trusted (curl: (60) SSL certificate "
        "problem: self-signed certificate).",
        false}},
      // Killed by a signal: a failed run, and no login to blame.
      {ran(CurlRun{false, -1, "", ""}),
       {false, 70, "Socket reachable (3 ms), but curl was stopped before it finished.", false}},
  };
  for (const auto& c : cases) {
    auto got = judge_imap_test(a, c.f);
    EXPECT_EQ(got.ok, c.want.ok) << c.want.status_message;
    EXPECT_EQ(got.latency_ms, c.want.latency_ms) << c.want.status_message;
    EXPECT_EQ(got.status_message, c.want.status_message);
    EXPECT_EQ(got.authenticated, c.want.authenticated) << c.want.status_message;
  }
}

TEST(ConnectionTestOutcome, SmtpTable) {
  auto a = args_for("smtp.host", 2525, "None");
  const std::string responsive =
      "SMTP TLS socket responsive (70 ms)" + kDot + "Ready for dispatch.";
  struct Case {
    ConnectionTestFindings f;
    ConnectionTestResult want;
  };
  const Case cases[] = {
      {unreachable(5),
       {false, 5, "TCP connection to SMTP server smtp.host:2525 failed or timed out.", false}},
      {without_credentials(4),
       {true, 4, "SMTP socket reachable (4 ms). Awaiting SMTP password to verify AUTH.", false}},
      {ran(finished(0, "214 help", "")),
       {true, 70, "SMTP TLS Connection & Handshake Verified (70 ms)", true}},
      {ran(finished(67, "", "curl: (67) Login denied")),
       {false, 70, "SMTP socket reached (3 ms), Authentication failed: curl: (67) Login denied",
        false}},
      {ran(finished(67, "", "AUTHENTICATION Refused")),
       {false, 70, "SMTP socket reached (3 ms), Authentication failed: AUTHENTICATION Refused",
        false}},
      {ran(finished(8, "", "curl: (8) 535 nope")),
       {false, 70, "SMTP socket reached (3 ms), Authentication failed: curl: (8) 535 nope", false}},
      {ran(finished(8, "", "curl: (8) Command failed: 500")), {true, 70, responsive, true}},
      {ran(finished(60, "", "curl: (60) SSL certificate problem: self-signed certificate\nMore")),
       {false, 70,
        "SMTP socket reached (3 ms), but the certificate is not trusted (curl: (60) SSL "
        "certificate problem: self-signed certificate).",
        false}},
      {ran(finished(64, "", "curl: (64) STARTTLS not supported.")),
       {false, 70,
        "SMTP socket reached (3 ms), but the server does not offer STARTTLS (curl: (64) STARTTLS "
        "not supported.).",
        false}},
      {ran(finished(28, "", "curl: (28) Operation timed out")),
       {false, 70, "SMTP socket reached (3 ms), but the server did not answer within 12 seconds.",
        false}},
      {refused("R"), {false, 4, "SMTP socket reached (3 ms), Authentication failed: R", false}},
  };
  for (const auto& c : cases) {
    auto got = judge_smtp_test(a, c.f);
    EXPECT_EQ(got.ok, c.want.ok) << c.want.status_message;
    EXPECT_EQ(got.latency_ms, c.want.latency_ms) << c.want.status_message;
    EXPECT_EQ(got.status_message, c.want.status_message);
    EXPECT_EQ(got.authenticated, c.want.authenticated) << c.want.status_message;
  }
}

// ---- the commands against real servers -------------------------------------

struct Answer {
  bool ok;
  uint64_t latency_ms;
  std::string status_message;
  bool authenticated;
};

Answer answer_of(const CommandResult& r) {
  EXPECT_TRUE(r.has_value()) << r.error();
  if (!r) return {};
  const auto& j = *r;
  return {j.at("ok").get<bool>(), j.at("latency_ms").get<uint64_t>(),
          j.at("status_message").get<std::string>(), j.at("authenticated").get<bool>()};
}

// Every case runs without a reachable secret service and with an empty HOME,
// so only what the test gives counts.
class RealServerTest : public ::testing::Test {
 protected:
  TempHome home_;
  testing::NoSessionBus no_bus_;
  // Records the argument list of every curl run.
  testing::ArgvRecorder curl_{"curl", "/usr/bin/curl"};

  Answer imap(ConnectionTestArgs a) {
    return answer_of(runtime::block_on(imap_test_connection(std::move(a))));
  }
  Answer smtp(ConnectionTestArgs a) {
    return answer_of(runtime::block_on(smtp_test_connection(std::move(a))));
  }
  // Each run got "-q -K -" and nothing else: no secret on any command line,
  // and no option from the user's own curl configuration.
  void expect_runs(int n) {
    EXPECT_EQ(curl_.calls(), std::vector<std::vector<std::string>>(n, {"-q", "-K", "-"}));
  }
};

// The number in "(N ms)" after `prefix`.
uint64_t ms_after(const std::string& text, const std::string& prefix) {
  std::smatch m;
  std::regex re(std::regex_replace(prefix, std::regex(R"([()+.*?\[\]])"), R"(\$&)") +
                R"(\((\d+) ms\))");
  if (!std::regex_search(text, m, re)) {
    ADD_FAILURE() << "no '" << prefix << "(N ms)' in: " << text;
    return 0;
  }
  return std::stoull(m[1]);
}

// A server that takes the connection and never says a word: both tests give up
// at curl's own limit and say that the server did not answer, not that a login
// failed. The two run side by side, so this takes one limit, not two.
TEST_F(RealServerTest, ASilentServerIsReportedAsNotAnswering) {
  asio::io_context ctx;
  asio::ip::tcp::acceptor silent(ctx,
                                 asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  const uint16_t port = silent.local_endpoint().port();
  auto a = args_for("127.0.0.1", port, "None");
  a.password = "alice-pass";
  auto smtp_answer = std::async(std::launch::async, [&] { return smtp(a); });
  auto i = imap(a);
  auto s = smtp_answer.get();
  for (const auto& [r, protocol, prefix] : {std::tuple{i, "IMAP", "Socket reachable "},
                                            std::tuple{s, "SMTP", "SMTP socket reached "}}) {
    EXPECT_FALSE(r.ok) << r.status_message;
    EXPECT_FALSE(r.authenticated);
    EXPECT_EQ(r.status_message, prefix + std::string("(") +
                                    std::to_string(ms_after(r.status_message, prefix)) +
                                    " ms), but the server did not answer within 12 seconds.")
        << protocol;
    EXPECT_GE(r.latency_ms, 11'000u) << r.status_message;
  }
  expect_runs(2);
}

class ImapConnectionTest : public RealServerTest {
 protected:
  static void SetUpTestSuite() {
    server_ = new DovecotServer();
    ASSERT_EQ(server_->error(), "");
    ASSERT_TRUE(server_->save_message("alice", "From: a@b.example\r\nSubject: one\r\n\r\nhi\r\n"));
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override { ASSERT_NE(server_, nullptr); }
  static DovecotServer* server_;
};
DovecotServer* ImapConnectionTest::server_ = nullptr;

TEST_F(ImapConnectionTest, VerifiedShowsTheStatusLine) {
  auto a = args_for("127.0.0.1", server_->imap_port(), "STARTTLS");
  a.password = "alice-pass";
  a.allow_insecure_ssl = true;
  auto r = imap(a);
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.authenticated);
  EXPECT_NE(r.status_message.find(kDot + "* STATUS INBOX (MESSAGES 1 UNSEEN 1)"), std::string::npos)
      << r.status_message;
  EXPECT_EQ(ms_after(r.status_message, "TLS + IMAP Auth Verified "), r.latency_ms);
  expect_runs(1);
}

TEST_F(ImapConnectionTest, HostWithBlanksIsTrimmedForProbeAndUrl) {
  auto a = args_for("  127.0.0.1\t", server_->imaps_port(), "SSL/TLS");
  a.password = "alice-pass";
  a.allow_insecure_ssl = true;
  auto r = imap(a);
  EXPECT_TRUE(r.ok) << r.status_message;
  EXPECT_TRUE(r.authenticated);
}

TEST_F(ImapConnectionTest, WrongPasswordFails) {
  auto a = args_for("127.0.0.1", server_->imap_port(), "STARTTLS");
  a.password = "wrong-pass";
  a.allow_insecure_ssl = true;
  auto r = imap(a);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.authenticated);
  EXPECT_NE(r.status_message.find("IMAP auth failed: curl: (67) Login denied"), std::string::npos)
      << r.status_message;
  EXPECT_LE(ms_after(r.status_message, "Socket reachable "), r.latency_ms);
  expect_runs(1);
}

TEST_F(ImapConnectionTest, SelfSignedCertificateNeedsAllowInsecure) {
  auto a = args_for("127.0.0.1", server_->imaps_port(), "SSL/TLS");
  a.password = "alice-pass";
  auto strict = imap(a);
  EXPECT_FALSE(strict.ok);
  EXPECT_EQ(strict.status_message,
            "Socket reachable (" +
                std::to_string(ms_after(strict.status_message, "Socket reachable ")) +
                " ms), but the certificate is not trusted (curl: (60) SSL certificate problem: "
                "self-signed certificate).");
  a.allow_insecure_ssl = true;
  auto relaxed = imap(a);
  EXPECT_TRUE(relaxed.ok) << relaxed.status_message;
}

TEST_F(ImapConnectionTest, ClosedPortGivesTheTcpRow) {
  uint16_t port = testing::find_free_port();
  auto a = args_for(" 127.0.0.1 ", port, "None");
  a.password = "alice-pass";
  auto r = imap(a);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.authenticated);
  EXPECT_EQ(r.status_message,
            "TCP connection to  127.0.0.1 :" + std::to_string(port) + " failed or timed out.");
  expect_runs(0);
}

TEST_F(ImapConnectionTest, NoCredentialsAwaitsWithoutARun) {
  for (std::optional<std::string> pw :
       {std::optional<std::string>(), std::optional<std::string>(" \t ")}) {
    auto a = args_for("127.0.0.1", server_->imap_port(), "STARTTLS");
    a.password = pw;
    auto r = imap(a);
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.authenticated);
    EXPECT_EQ(r.status_message, "TCP socket reachable (" + std::to_string(r.latency_ms) + " ms)" +
                                    kDot + "Awaiting IMAP credentials to verify INBOX.");
  }
  expect_runs(0);
}

TEST_F(ImapConnectionTest, TokenIsUsedOverAPassword) {
  // Dovecot accepts a bearer token equal to the user's passdb password.
  auto a = args_for("127.0.0.1", server_->imap_port(), "STARTTLS");
  a.password = "wrong-pass";
  a.oauth_token = "alice-pass";
  a.allow_insecure_ssl = true;
  auto r = imap(a);
  EXPECT_TRUE(r.ok) << r.status_message;
  EXPECT_TRUE(r.authenticated);
  EXPECT_NE(server_->log().find("method=OAUTHBEARER"), std::string::npos) << server_->log();
  expect_runs(1);
}

TEST_F(ImapConnectionTest, LineBreakOrNulInPasswordStartsNoRun) {
  // A NUL would end curl's line early and swallow the next one (ssl-reqd).
  for (std::string password :
       {std::string("alice-pass\nsecret"), std::string("alice-pass\0secret", 17)}) {
    auto a = args_for("127.0.0.1", server_->imap_port(), "STARTTLS");
    a.password = password;
    auto r = imap(a);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.authenticated);
    EXPECT_NE(r.status_message.find("IMAP auth failed: " + std::string(kLineBreakRefusal)),
              std::string::npos)
        << r.status_message;
    EXPECT_EQ(r.status_message.find("secret"), std::string::npos);
  }
  expect_runs(0);
}

TEST_F(ImapConnectionTest, MissingCurlIsAnErrorNotARecord) {
  TempDir empty;
  ScopedEnv path("PATH", empty.path().string());
  auto a = args_for("127.0.0.1", server_->imap_port(), "STARTTLS");
  a.password = "alice-pass";
  auto r = runtime::block_on(imap_test_connection(a));
  ASSERT_FALSE(r.has_value());
  EXPECT_NE(r.error().find("(os error 2)"), std::string::npos) << r.error();
}

TEST(ImapStatusLine, FollowsTheMailbox) {
  TempHome home;
  DovecotServer server;
  ASSERT_EQ(server.error(), "");
  auto first = server.save_message("alice", "Subject: a\r\n\r\none\r\n");
  auto second = server.save_message("alice", "Subject: b\r\n\r\ntwo\r\n");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*second, *first + 1);
  auto flagged = server.add_flags("alice", *first, "\\Seen");
  ASSERT_TRUE(flagged) << flagged.error();
  auto flags = server.flags("alice", *first);
  ASSERT_TRUE(flags) << flags.error();
  EXPECT_NE(flags->find("\\Seen"), std::string::npos) << *flags;
  auto a = args_for("127.0.0.1", server.imap_port(), "STARTTLS");
  a.password = "alice-pass";
  a.allow_insecure_ssl = true;
  auto r = answer_of(runtime::block_on(imap_test_connection(a)));
  EXPECT_TRUE(r.ok);
  EXPECT_NE(r.status_message.find(kDot + "* STATUS INBOX (MESSAGES 2 UNSEEN 1)"), std::string::npos)
      << r.status_message;
}

TEST(ImapWithoutTls, StarttlsRequiredButNotOffered) {
  TempHome home;
  DovecotServer server(DovecotOptions{.users = {{"alice", "alice-pass"}}, .tls = false});
  ASSERT_EQ(server.error(), "");
  // Port 143-style rule: "None" on a plain port other than 143 would not ask
  // for TLS, so ask for it by the setting.
  auto a = args_for("127.0.0.1", server.imap_port(), "STARTTLS");
  a.password = "alice-pass";
  auto r = answer_of(runtime::block_on(imap_test_connection(a)));
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.status_message.find("), but the server does not offer STARTTLS (curl: (64) STARTTLS "
                                  "not available.)."),
            std::string::npos)
      << r.status_message;
  EXPECT_EQ(r.status_message.find("auth failed"), std::string::npos) << r.status_message;
}

TEST(ImapWithoutTls, TlsAgainstThePlainPortSaysSo) {
  TempHome home;
  DovecotServer server(DovecotOptions{.users = {{"alice", "alice-pass"}}, .tls = false});
  ASSERT_EQ(server.error(), "");
  auto a = args_for("127.0.0.1", server.imap_port(), "SSL/TLS");
  a.password = "alice-pass";
  auto r = answer_of(runtime::block_on(imap_test_connection(a)));
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.status_message.find("), but the server does not speak TLS on this port (curl: (35) "),
            std::string::npos)
      << r.status_message;
}

TEST(ImapStoredSecret, StoredPasswordUsedWhenArgumentIsBlank) {
  auto keyring = testing::KeyringSession::start();
  ASSERT_TRUE(keyring.has_value()) << keyring.error();
  ASSERT_TRUE((*keyring)->store_password("acct-1", "alice-pass"));
  DovecotServer server;
  ASSERT_EQ(server.error(), "");
  auto a = args_for("127.0.0.1", server.imap_port(), "STARTTLS");
  a.password = "   ";
  a.allow_insecure_ssl = true;
  auto r = answer_of(runtime::block_on(imap_test_connection(a)));
  EXPECT_TRUE(r.ok) << r.status_message;
  EXPECT_TRUE(r.authenticated);
  // A stored token wins over the stored password.
  ASSERT_TRUE((*keyring)->store_password("acct-2", "wrong-pass"));
  ASSERT_TRUE((*keyring)->store_token("acct-2", "alice-pass"));
  a.account_id = "acct-2";
  a.password.reset();
  auto t = answer_of(runtime::block_on(imap_test_connection(a)));
  EXPECT_TRUE(t.ok) << t.status_message;
}

TEST(ProbeTcpSocket, AddressForms) {
  // A listening socket of our own: the probe connects and closes at once.
  asio::io_context ctx;
  asio::ip::tcp::acceptor acceptor(ctx,
                                   asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  std::string port = std::to_string(acceptor.local_endpoint().port());
  EXPECT_TRUE(runtime::block_on(probe_tcp_socket("127.0.0.1:" + port)));
  const std::vector<std::string> bad_forms = {"127.0.0.1", "127.0.0.1:", "127.0.0.1:http",
                                              "127.0.0.1:70000", "127.0.0.1:" + port + "x"};
  for (const auto& bad : bad_forms) {
    EXPECT_FALSE(runtime::block_on(probe_tcp_socket(bad))) << bad;
  }
  acceptor.close();
  EXPECT_FALSE(runtime::block_on(probe_tcp_socket("127.0.0.1:" + port)));
}

TEST(ProbeTcpSocket, TriesOnlyTheFirstResolvedAddress) {
  PENDREL_RUN_IN_PRIVATE_NETNS();
  testing::LocalDns dns({"--host-record=multi.test,127.0.0.1,::1"});
  // The system resolver decides which of the two comes first; only the other
  // one listens at first.
  asio::io_context ctx;
  asio::ip::tcp::resolver resolver(ctx);
  std::vector<asio::ip::address> addresses;
  for (const auto& entry : resolver.resolve("multi.test", "1")) {
    addresses.push_back(entry.endpoint().address());
  }
  ASSERT_EQ(addresses.size(), 2u);
  asio::ip::tcp::acceptor later(ctx, asio::ip::tcp::endpoint(addresses[1], 0));
  const uint16_t port = later.local_endpoint().port();
  const std::string address = "multi.test:" + std::to_string(port);
  EXPECT_FALSE(runtime::block_on(probe_tcp_socket(address)));
  auto r = answer_of(runtime::block_on(imap_test_connection(args_for("multi.test", port, "None"))));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.status_message,
            "TCP connection to multi.test:" + std::to_string(port) + " failed or timed out.");

  asio::ip::tcp::acceptor first(ctx, asio::ip::tcp::endpoint(addresses[0], port));
  EXPECT_TRUE(runtime::block_on(probe_tcp_socket(address)));
}

class SmtpConnectionTest : public RealServerTest {};

SmtpOptions smtp_options(SmtpMode mode, std::optional<std::string> token = std::nullopt,
                         std::vector<std::string> disabled = {}) {
  SmtpOptions o;
  o.mode = mode;
  o.token = std::move(token);
  o.disabled_commands = std::move(disabled);
  return o;
}

TEST_F(SmtpConnectionTest, VerifiedOverStarttls) {
  SmtpServer server(smtp_options(SmtpMode::starttls));
  ASSERT_EQ(server.error(), "");
  auto a = args_for("127.0.0.1", server.port(), "STARTTLS");
  a.password = "alice-pass";
  a.allow_insecure_ssl = true;
  auto r = smtp(a);
  EXPECT_TRUE(r.ok) << r.status_message;
  EXPECT_TRUE(r.authenticated);
  EXPECT_EQ(r.status_message,
            "SMTP TLS Connection & Handshake Verified (" + std::to_string(r.latency_ms) + " ms)");
  EXPECT_TRUE(server.received().empty());
  expect_runs(1);
}

TEST_F(SmtpConnectionTest, WrongPasswordIsAFailure) {
  SmtpServer server(smtp_options(SmtpMode::tls));
  ASSERT_EQ(server.error(), "");
  auto a = args_for("127.0.0.1", server.port(), "SSL/TLS");
  a.password = "wrong-pass";
  a.allow_insecure_ssl = true;
  auto r = smtp(a);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.authenticated);
  EXPECT_NE(r.status_message.find("Authentication failed: curl: (67) Login denied"),
            std::string::npos)
      << r.status_message;
  EXPECT_LE(ms_after(r.status_message, "SMTP socket reached "), r.latency_ms);
  expect_runs(1);
}

TEST_F(SmtpConnectionTest, CertificateFailureIsAFailure) {
  SmtpServer server(smtp_options(SmtpMode::tls));
  ASSERT_EQ(server.error(), "");
  auto a = args_for("127.0.0.1", server.port(), "SSL/TLS");
  a.password = "alice-pass";
  auto r = smtp(a);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.authenticated);
  EXPECT_NE(r.status_message.find("), but the certificate is not trusted (curl: (60) "),
            std::string::npos)
      << r.status_message;
}

TEST_F(SmtpConnectionTest, MissingStarttlsIsAFailure) {
  SmtpServer server(smtp_options(SmtpMode::plain));
  ASSERT_EQ(server.error(), "");
  auto a = args_for("127.0.0.1", server.port(), "STARTTLS");
  a.password = "alice-pass";
  auto r = smtp(a);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.status_message.find("), but the server does not offer STARTTLS (curl: (64) "),
            std::string::npos)
      << r.status_message;
}

TEST(SmtpRelayPorts, ChosenStarttlsIsRequiredAndNoPasswordGoesOutInTheClear) {
  // The relay ports 25 and 1025 are fixed, so this runs on a loopback of its own.
  PENDREL_RUN_IN_PRIVATE_NETNS();
  TempHome home;
  testing::NoSessionBus no_bus;
  for (uint16_t port : {uint16_t{25}, uint16_t{1025}}) {
    SmtpOptions o;
    o.mode = SmtpMode::plain;  // offers no STARTTLS
    o.port = port;
    SmtpServer server(o);
    ASSERT_EQ(server.error(), "");
    ASSERT_EQ(server.port(), port);
    auto a = args_for("127.0.0.1", port, "STARTTLS");
    a.password = "alice-pass";
    auto r = answer_of(runtime::block_on(smtp_test_connection(a)));
    EXPECT_FALSE(r.ok) << port << ": " << r.status_message;
    EXPECT_FALSE(r.authenticated);
    EXPECT_NE(r.status_message.find("curl: (64)"), std::string::npos) << r.status_message;
    EXPECT_EQ(r.status_message.find("TLS Connection & Handshake Verified"), std::string::npos);
    EXPECT_EQ(server.auth_attempts(), std::vector<std::string>{}) << port;

    // Not chosen, the relay port stays plain: the same sink sees the login.
    auto plain = args_for("127.0.0.1", port, "None");
    plain.password = "alice-pass";
    auto p = answer_of(runtime::block_on(smtp_test_connection(plain)));
    EXPECT_TRUE(p.authenticated) << p.status_message;
    EXPECT_EQ(server.auth_attempts().size(), 1u) << port;
  }
}

TEST_F(SmtpConnectionTest, RefusedCommandAfterLoginIsResponsive) {
  SmtpServer server(smtp_options(SmtpMode::starttls, std::nullopt, {"HELP"}));
  ASSERT_EQ(server.error(), "");
  auto a = args_for(" 127.0.0.1 ", server.port(), "STARTTLS");
  a.password = "alice-pass";
  a.allow_insecure_ssl = true;
  auto r = smtp(a);
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.authenticated);
  EXPECT_EQ(r.status_message, "SMTP TLS socket responsive (" + std::to_string(r.latency_ms) +
                                  " ms)" + kDot + "Ready for dispatch.");
}

TEST_F(SmtpConnectionTest, BearerTokenLogsIn) {
  SmtpServer server(smtp_options(SmtpMode::tls, "tok-123"));
  ASSERT_EQ(server.error(), "");
  auto a = args_for("127.0.0.1", server.port(), "SSL/TLS");
  a.password = "wrong-pass";
  a.oauth_token = "tok-123";
  a.allow_insecure_ssl = true;
  auto r = smtp(a);
  EXPECT_TRUE(r.ok) << r.status_message;
  EXPECT_TRUE(r.authenticated);
  expect_runs(1);
}

TEST_F(SmtpConnectionTest, NoCredentialsClosedPortAndRefusal) {
  SmtpServer server(smtp_options(SmtpMode::starttls));
  ASSERT_EQ(server.error(), "");
  auto awaiting = smtp(args_for("127.0.0.1", server.port(), "STARTTLS"));
  EXPECT_TRUE(awaiting.ok);
  EXPECT_FALSE(awaiting.authenticated);
  EXPECT_EQ(awaiting.status_message, "SMTP socket reachable (" +
                                         std::to_string(awaiting.latency_ms) +
                                         " ms). Awaiting SMTP password to verify AUTH.");

  uint16_t closed = testing::find_free_port();
  auto tcp = smtp(args_for("127.0.0.1 ", closed, "None"));
  EXPECT_FALSE(tcp.ok);
  EXPECT_EQ(tcp.status_message, "TCP connection to SMTP server 127.0.0.1 :" +
                                    std::to_string(closed) + " failed or timed out.");

  auto bad = args_for("127.0.0.1", server.port(), "STARTTLS");
  bad.oauth_token = "tok\r\n";
  auto refused = smtp(bad);
  EXPECT_FALSE(refused.ok);
  EXPECT_FALSE(refused.authenticated);
  EXPECT_NE(refused.status_message.find("Authentication failed: " + std::string(kLineBreakRefusal)),
            std::string::npos)
      << refused.status_message;
  expect_runs(0);
}

}  // namespace
}  // namespace pendrel::mail
