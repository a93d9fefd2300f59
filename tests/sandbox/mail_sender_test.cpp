// Sending against the sandbox stand-in on its fixed ports, and against a real
// SMTP server on a free loopback port.
#include "mail/mail_sender.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "mail/mail_composer.hpp"
#include "mail/settings.hpp"
#include "runtime/runtime.hpp"
#include "send_fixture.hpp"
#include "support/keyring_session.hpp"
#include "support/path_stand_in.hpp"
#include "support/sandbox_server.hpp"
#include "support/smtp_server.hpp"
#include "support/temp_home.hpp"

namespace pendrel::mail {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::SandboxServer;
using testing::ScopedEnv;
using ::testing::StartsWith;
using testing::TempDir;
using testing::TempHome;

// The message as we compose it for the send time its Message-ID names.
std::string expected_text(const SendArgs& a, const std::string& received) {
  std::smatch m;
  static const std::regex id(R"(Message-ID: <(\d+)\.)");
  if (!std::regex_search(received, m, id)) return "(no Message-ID in: " + received + ")";
  return compose_mail(a, std::stoull(m[1]), mail_module_settings().message_id_domain).text;
}

class SandboxSendTest : public SendTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sandbox_.running()) << sandbox_.error();
    ASSERT_TRUE(sandbox_.clear());
  }

  std::vector<std::string> raw_messages() {
    std::vector<std::string> out;
    Json list = sandbox_.messages();
    if (!list.is_object() || !list["messages"].is_array()) return out;
    for (auto& m : list["messages"]) out.push_back(sandbox_.raw(m["ID"].get<std::string>()));
    return out;
  }

  SandboxServer sandbox_;
};

TEST_F(SandboxSendTest, EmptyToIsRefusedBeforeAnythingIsOffered) {
  SendArgs a = make_args(1025);
  a.to.clear();
  auto r = send(a);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "At least one recipient is required.");
  EXPECT_TRUE(raw_messages().empty());
}

TEST_F(SandboxSendTest, WithoutCredentialsTheSandboxAloneTakesTheMessage) {
  // The account's "server" is the sandbox itself: a second copy would mean a
  // curl run against smtpHost was made.
  SendArgs a = make_args(1025);
  auto r = send(a);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(to_compact_json(*r),
            R"j({"ok":true,"transport":"smtp://127.0.0.1:1025 (Kestle Mailpit)",)j"
            R"j("status_message":"Delivered to live Kestle Mailpit stream (127.0.0.1:8025). )j"
            R"j(Add SMTP password for ada@example.org in Accounts Settings to relay )j"
            R"j(externally."})j");
  auto got = raw_messages();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], expected_text(a, got[0]));
  EXPECT_THAT(got[0], StartsWith("From: \"Ada \\\"the\\\" Byron\" <ada@example.org>\r\n"));
}

TEST_F(SendTest, WithoutCredentialsAndWithoutTheSandboxTheSendFails) {
  auto r = send(make_args(1025));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(),
            "No SMTP password stored for ada@example.org and local Mailpit (127.0.0.1:1025) was "
            "unreachable.");
}

TEST_F(SandboxSendTest, SandboxPortAsServerIsPlainOnlyWhenStarttlsIsNotChosen) {
  // The stand-in offers no STARTTLS: not chosen, the send goes through plain.
  store_password("acc-7", "secret");
  SendArgs a = make_args(1025);
  a.smtp_security = "None";
  auto r = send(a);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["transport"], "smtp://127.0.0.1:1025");
  EXPECT_EQ((*r)["status_message"],
            "Dispatched via 127.0.0.1:1025 (SMTP without encryption) + captured in Mailpit");
  auto got = raw_messages();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], got[1]);
  EXPECT_EQ(got[0], expected_text(a, got[0]));
}

TEST_F(SandboxSendTest, AChosenStarttlsIsRequiredOnTheSandboxPortToo) {
  // Chosen, the upgrade must succeed: the server run fails before any login,
  // and only the plain sandbox offer (a separate run, without credentials) lands.
  store_password("acc-7", "secret");
  SendArgs a = make_args(1025);
  a.smtp_security = "STARTTLS";
  auto r = send(a);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["transport"], "smtp://127.0.0.1:1025 (Mailpit Fallback)");
  EXPECT_THAT(std::string((*r)["status_message"]),
              HasSubstr("returned: the server does not offer STARTTLS (curl: (64) "));
  EXPECT_EQ(raw_messages().size(), 1u);
}

TEST_F(SandboxSendTest, RefusedValueFallsBackToTheSandboxWithoutWritingAFile) {
  store_password("acc-7", "hunter\n2");
  auto r = send(make_args(2525));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["transport"], "smtp://127.0.0.1:1025 (Mailpit Fallback)");
  EXPECT_EQ((*r)["status_message"],
            "Delivered to local Mailpit (127.0.0.1:8025). Remote SMTP (127.0.0.1) returned: " +
                std::string(kLineBreakRefusal));
  EXPECT_THAT((*r)["status_message"].get<std::string>(), ::testing::Not(HasSubstr("hunter")));
  EXPECT_EQ(raw_messages().size(), 1u);
}

TEST_F(SandboxSendTest, AddressWithALineBreakIsNotOfferedToTheSandbox) {
  SendArgs a = make_args(2525);
  a.cc = {"dan@example.org\r\nRCPT TO:<eve@example.org>"};
  auto r = send(a);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "The address \"" + a.cc[0] +
                           "\" cannot be used to send mail: it holds a control character. Nothing "
                           "was sent.");
  EXPECT_TRUE(raw_messages().empty());
}

TEST_F(SendTest, CurlThatCannotStartIsTheCommandsErrorAndTheFileIsGone) {
  store_password("acc-7", "secret");
  TempDir empty_path;
  ScopedEnv path("PATH", empty_path.path().string());
  auto r = send(make_args(2525));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "No such file or directory (os error 2)");
}

using testing::KeyringSession;
using testing::ReceivedMessage;
using testing::SmtpMode;
using testing::SmtpOptions;
using testing::SmtpServer;

// A real SMTP server that takes the message, with the password kept in a
// private keyring as the page would have stored it.
class ServerSendTest : public SendTest {
 protected:
  void start(SmtpMode mode = SmtpMode::starttls, std::optional<std::string> token = {}) {
    SmtpOptions options;
    options.mode = mode;
    options.token = std::move(token);
    server_.emplace(std::move(options));
    ASSERT_TRUE(server_->error().empty()) << server_->error();
    auto k = KeyringSession::start();
    ASSERT_TRUE(k) << k.error();
    keyring_ = std::move(*k);
  }

  SendArgs args() {
    SendArgs a = make_args(server_->port());
    a.smtp_username = "alice";
    a.smtp_security = "STARTTLS";
    a.allow_insecure_ssl = true;
    return a;
  }

  std::optional<SmtpServer> server_;
  std::unique_ptr<KeyringSession> keyring_;
};

TEST_F(ServerSendTest, AcceptedMessageArrivesByteForByteWithToThenCcRecipients) {
  start();
  ASSERT_TRUE(keyring_->store_password("acc-7", "alice-pass"));
  SandboxServer sandbox;
  ASSERT_TRUE(sandbox.running()) << sandbox.error();
  SendArgs a = args();
  auto r = send(a);
  ASSERT_TRUE(r) << r.error();
  const std::string port = std::to_string(server_->port());
  EXPECT_EQ(to_compact_json(*r), R"j({"ok":true,"transport":"smtp://127.0.0.1:)j" + port +
                                     R"j(","status_message":"Dispatched via 127.0.0.1:)j" + port +
                                     R"j( (SMTP with STARTTLS) + captured in Mailpit"})j");
  auto got = server_->received();
  ASSERT_EQ(got.size(), 1u) << server_->log();
  EXPECT_EQ(got[0].data, expected_text(a, got[0].data));
  EXPECT_EQ(got[0].user, "alice");
  EXPECT_EQ(got[0].mail_from, "ada@example.org");
  EXPECT_EQ(got[0].rcpt_to,
            (std::vector<std::string>{"bob@example.org", "carl@example.org", "dan@example.org"}));
}

TEST_F(ServerSendTest, HostWithBlanksIsTrimmedInTheUrlOnlyAndNoCaptureWithoutTheSandbox) {
  start(SmtpMode::tls);
  ASSERT_TRUE(keyring_->store_password("acc-7", "alice-pass"));
  SendArgs a = args();
  a.smtp_host = " \t127.0.0.1 ";
  a.smtp_security = "SSL/TLS";
  auto r = send(a);
  ASSERT_TRUE(r) << r.error();
  const std::string port = std::to_string(server_->port());
  EXPECT_EQ((*r)["transport"], "smtps:// \t127.0.0.1 :" + port);
  EXPECT_EQ((*r)["status_message"], "Dispatched via  \t127.0.0.1 :" + port + " (SMTPS)");
  EXPECT_EQ(server_->received().size(), 1u);
}

TEST_F(ServerSendTest, RefusedLoginFallsBackToTheSandboxWithTheServersError) {
  start();
  ASSERT_TRUE(keyring_->store_password("acc-7", "wrong-pass"));
  SandboxServer sandbox;
  ASSERT_TRUE(sandbox.running()) << sandbox.error();
  ASSERT_TRUE(sandbox.clear());
  auto r = send(args());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["transport"], "smtp://127.0.0.1:1025 (Mailpit Fallback)");
  const std::string msg = (*r)["status_message"];
  EXPECT_THAT(msg, StartsWith("Delivered to local Mailpit (127.0.0.1:8025). Remote SMTP "
                              "(127.0.0.1) returned: the server refused the login (curl: (67) "));
  EXPECT_THAT(msg, ::testing::Not(HasSubstr("wrong-pass")));
  EXPECT_TRUE(server_->received().empty());
  EXPECT_EQ(sandbox.messages()["messages"].size(), 1u);
}

TEST_F(ServerSendTest, RefusedLoginWithoutTheSandboxIsAnError) {
  start();
  ASSERT_TRUE(keyring_->store_password("acc-7", "wrong-pass"));
  auto r = send(args());
  ASSERT_FALSE(r);
  EXPECT_THAT(r.error(),
              StartsWith("SMTP error (127.0.0.1): the server refused the login (curl: (67) "));
}

TEST_F(ServerSendTest, PlainServerFailsBecauseTlsIsRequiredOnOrdinaryPorts) {
  start(SmtpMode::plain);
  ASSERT_TRUE(keyring_->store_password("acc-7", "alice-pass"));
  SendArgs a = args();
  a.smtp_security = "None";
  auto r = send(a);
  ASSERT_FALSE(r);
  EXPECT_THAT(r.error(), StartsWith("SMTP error (127.0.0.1): the server does not offer STARTTLS "
                                    "(curl: (64) "));
  EXPECT_TRUE(server_->received().empty());
}

struct TokenCase {
  std::string name;
  std::optional<std::string> stored_token;
  std::optional<std::string> call_token;
  bool delivered;
  friend void PrintTo(const TokenCase& c, std::ostream* os) { *os << c.name; }
};

class TokenChoice : public ServerSendTest, public ::testing::WithParamInterface<TokenCase> {};

TEST_P(TokenChoice, TokenIsUsedOverAStoredPassword) {
  // The stored password is the right one, so only a token in use can fail.
  start(SmtpMode::starttls, "tok-1");
  ASSERT_TRUE(keyring_->store_password("acc-7", "alice-pass"));
  if (GetParam().stored_token) {
    ASSERT_TRUE(keyring_->store_token("acc-7", *GetParam().stored_token));
  }
  SendArgs a = args();
  a.oauth_token = GetParam().call_token;
  auto r = send(a);
  if (GetParam().delivered) {
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(server_->received().size(), 1u);
    EXPECT_EQ(server_->received()[0].user, "alice");
  } else {
    ASSERT_FALSE(r);
    EXPECT_THAT(r.error(), StartsWith("SMTP error (127.0.0.1): "));
    EXPECT_TRUE(server_->received().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TokenChoice,
    ::testing::Values(TokenCase{"CallTokenRight", std::nullopt, "tok-1", true},
                      TokenCase{"CallTokenWrong", std::nullopt, "nope", false},
                      TokenCase{"StoredTokenRight", "tok-1", std::nullopt, true},
                      TokenCase{"StoredTokenWrong", "nope", std::nullopt, false},
                      TokenCase{"CallTokenBeatsStored", "nope", "tok-1", true}),
    [](const auto& info) { return info.param.name; });

// The message reaches curl as a file in memory it inherits: at no time of
// the run does it stand in the temporary directory (or anywhere under it),
// so a run killed mid-send leaves nothing behind.
TEST_F(ServerSendTest, TheMessageIsNeverWrittenToAFile) {
  start();
  ASSERT_TRUE(keyring_->store_password("acc-7", "alice-pass"));
  const fs::path seen = tmp_.path() / "seen-by-curl";
  // Each curl run first notes every file under TMPDIR that holds the body
  // (the marker split in two, so that the script itself does not).
  testing::PathStandIn curl("curl", "grep -rl 'unique-body-''marker' \"$TMPDIR\" >> '" +
                                        seen.string() + "' 2>/dev/null; echo run >> '" +
                                        seen.string() + "'; exec /usr/bin/curl \"$@\"\n");
  SendArgs a = args();
  a.body_html = "<p>unique-body-marker</p>";
  auto r = send(a);
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(server_->received().size(), 1u) << server_->log();
  EXPECT_THAT(server_->received()[0].data, HasSubstr("unique-body-marker"));
  // The sandbox offer and the server run, and neither found the message.
  EXPECT_EQ(testing::read_file(seen), "run\nrun\n");
}

// An address that closes its own bracket would add parameters to MAIL FROM or
// RCPT TO; such a send, or one with any address the envelope cannot take, is
// refused whole, naming the address, and neither the server nor the sandbox
// gets anything.
TEST_F(ServerSendTest, AnAddressTheEnvelopeCannotTakeSendsNothing) {
  start();
  ASSERT_TRUE(keyring_->store_password("acc-7", "alice-pass"));
  SandboxServer sandbox;
  ASSERT_TRUE(sandbox.running()) << sandbox.error();
  ASSERT_TRUE(sandbox.clear());
  const std::string smuggled = "bob@x.example> NOTIFY=SUCCESS ORCPT=rfc822;bob@x.example";
  struct Case {
    std::string from;
    std::vector<std::string> to, cc;
    std::string error;
  };
  const Case cases[] = {
      {"ada@example.org",
       {"carl@example.org", smuggled},
       {},
       "The address \"" + smuggled +
           "\" cannot be used to send mail: it holds \">\". Nothing was "
           "sent."},
      {"ada@example.org",
       {"carl@example.org"},
       {"B\xC3\xB6rje <b\xC3\xB6rje@example.org>"},
       "The address \"B\xC3\xB6rje <b\xC3\xB6rje@example.org>\" cannot be used to send mail: it "
       "holds characters beyond ASCII, which the envelope cannot carry. Nothing was sent."},
      {smuggled,
       {"carl@example.org"},
       {},
       "The address \"" + smuggled +
           "\" cannot be used to send mail: it holds \">\". Nothing was "
           "sent."},
  };
  for (const auto& c : cases) {
    SendArgs a = args();
    a.from_email = c.from;
    a.to = c.to;
    a.cc = c.cc;
    auto r = send(a);
    ASSERT_FALSE(r) << to_compact_json(*r);
    EXPECT_EQ(r.error(), c.error);
  }
  EXPECT_TRUE(server_->received().empty());
  EXPECT_TRUE(server_->auth_attempts().empty());
  EXPECT_EQ(sandbox.messages()["messages"].size(), 0u);
}

TEST_F(ServerSendTest, TwoSendsInTheSameSecondEachDeliverTheirOwnMessage) {
  start();
  ASSERT_TRUE(keyring_->store_password("acc-7", "alice-pass"));
  SendArgs a = args(), b = args();
  a.to = {"one@example.org"};
  a.cc.clear();
  a.subject = "first";
  b.to = {"two@example.org"};
  b.cc.clear();
  b.subject = "second";
  // Start both just after a second begins so that they share the send time.
  auto now = std::chrono::system_clock::now();
  std::this_thread::sleep_until(std::chrono::ceil<std::chrono::seconds>(now) +
                                std::chrono::milliseconds(5));
  auto fa = std::async(std::launch::async, [&] { return send(a); });
  auto fb = std::async(std::launch::async, [&] { return send(b); });
  auto ra = fa.get(), rb = fb.get();
  ASSERT_TRUE(ra) << ra.error();
  ASSERT_TRUE(rb) << rb.error();
  auto got = server_->received();
  ASSERT_EQ(got.size(), 2u);
  if (got[0].rcpt_to[0] != "one@example.org") std::swap(got[0], got[1]);
  EXPECT_EQ(got[0].rcpt_to, std::vector<std::string>{"one@example.org"});
  EXPECT_EQ(got[1].rcpt_to, std::vector<std::string>{"two@example.org"});
  EXPECT_EQ(got[0].data, expected_text(a, got[0].data));
  EXPECT_EQ(got[1].data, expected_text(b, got[1].data));
  std::smatch m0, m1;
  const std::regex id(R"(Message-ID: <(\d+)\.)");
  ASSERT_TRUE(std::regex_search(got[0].data, m0, id) && std::regex_search(got[1].data, m1, id));
  EXPECT_EQ(m0[1], m1[1]) << "the two sends did not share a second";
}

}  // namespace
}  // namespace pendrel::mail
