#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail/mail_sender.hpp"

namespace pendrel::mail {
namespace {

struct ConfigCase {
  std::string name;
  std::string host;
  uint16_t port;
  std::string security;
  MailCredentials creds;
  bool insecure;
  std::string expected;
  friend void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }
};

class SendConfig : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(SendConfig, WritesTheLinesInOrder) {
  const auto& c = GetParam();
  SendArgs a;
  a.from_email = "ada@x.org";
  a.smtp_host = c.host;
  a.smtp_port = c.port;
  a.smtp_security = c.security;
  a.smtp_username = "ada";
  if (c.insecure) a.allow_insecure_ssl = true;
  const std::vector<std::string> recipients = {"b@x.org", "c@x.org"};
  auto text = send_curl_config(a, a.from_email, recipients,
                               mail_scheme(MailProtocol::smtp, c.port, c.security), c.creds)
                  .text();
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(*text, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SendConfig,
    ::testing::Values(ConfigCase{"PasswordStarttlsInsecure", "mail.x.org", 587, "STARTTLS",
                                 MailCredentials{"p\"w\\", std::nullopt}, true,
                                 "url = \"smtp://mail.x.org:587/pendrel.kestlesoft.com\"\n"
                                 "mail-from = \"ada@x.org\"\n"
                                 "user = \"ada:p\\\"w\\\\\"\n"
                                 "mail-rcpt = \"b@x.org\"\n"
                                 "mail-rcpt = \"c@x.org\"\n"
                                 "ssl-reqd\n"
                                 "insecure\n"
                                 "max-time = 20\n"
                                 "silent\n"
                                 "show-error\n"},
                      ConfigCase{"TokenWinsImplicitTlsTrimmedHost", " \tmail.x.org\u00a0", 465,
                                 "SSL/TLS", MailCredentials{"pw", "tok"}, false,
                                 "url = \"smtps://mail.x.org:465/pendrel.kestlesoft.com\"\n"
                                 "mail-from = \"ada@x.org\"\n"
                                 "oauth2-bearer = \"tok\"\n"
                                 "user = \"ada\"\n"
                                 "mail-rcpt = \"b@x.org\"\n"
                                 "mail-rcpt = \"c@x.org\"\n"
                                 "max-time = 20\n"
                                 "silent\n"
                                 "show-error\n"},
                      // A chosen STARTTLS is required on the relay port too.
                      ConfigCase{"Port25StarttlsIsRequired", "mx.x.org", 25, "STARTTLS",
                                 MailCredentials{"pw", std::nullopt}, false,
                                 "url = \"smtp://mx.x.org:25/pendrel.kestlesoft.com\"\n"
                                 "mail-from = \"ada@x.org\"\n"
                                 "user = \"ada:pw\"\n"
                                 "mail-rcpt = \"b@x.org\"\n"
                                 "mail-rcpt = \"c@x.org\"\n"
                                 "ssl-reqd\n"
                                 "max-time = 20\n"
                                 "silent\n"
                                 "show-error\n"},
                      ConfigCase{"Port25UnchosenStaysPlain", "mx.x.org", 25, "None",
                                 MailCredentials{"pw", std::nullopt}, false,
                                 "url = \"smtp://mx.x.org:25/pendrel.kestlesoft.com\"\n"
                                 "mail-from = \"ada@x.org\"\n"
                                 "user = \"ada:pw\"\n"
                                 "mail-rcpt = \"b@x.org\"\n"
                                 "mail-rcpt = \"c@x.org\"\n"
                                 "max-time = 20\n"
                                 "silent\n"
                                 "show-error\n"}),
    [](const auto& info) { return info.param.name; });

TEST(SendConfig, HostWithALineBreakIsRefused) {
  SendArgs a;
  a.smtp_host = "mail.x.org\r\nurl = \"smtp://evil\"";
  a.smtp_port = 587;
  auto config =
      send_curl_config(a, "ada@x.org", {"b@x.org"}, "smtp", MailCredentials{"pw", std::nullopt});
  EXPECT_TRUE(config.refused());
  EXPECT_EQ(config.text().error(), kLineBreakRefusal);
}

}  // namespace
}  // namespace pendrel::mail
