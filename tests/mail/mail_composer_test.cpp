#include "mail/mail_composer.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pendrel::mail {
namespace {

using ::testing::ElementsAre;

SendArgs base_args() {
  SendArgs a;
  a.account_id = "acc-1";
  a.from_name = "Ada Byron";
  a.from_email = "ada@example.org";
  a.to = {"bob@example.org"};
  a.subject = "Hello";
  a.body_html = "<p>Hi</p>";
  return a;
}

struct HeaderCase {
  std::string name;
  void (*edit)(SendArgs&);
  std::string expected;
};

class ComposeHeaders : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(ComposeHeaders, WritesTheWholeMessage) {
  SendArgs a = base_args();
  GetParam().edit(a);
  EXPECT_EQ(compose_mail(a, 1760000000, "mail.test").text, GetParam().expected);
}

constexpr const char* kTail =
    "MIME-Version: 1.0\r\n"
    "Content-Type: text/html; charset=utf-8\r\n"
    "X-Mailer: Kestle Pendrel 1.0.0 (GTK WebKit shell; C++)\r\n"
    "\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, ComposeHeaders,
    ::testing::Values(
        HeaderCase{"Plain", [](SendArgs&) {},
                   std::string("From: \"Ada Byron\" <ada@example.org>\r\n"
                               "To: bob@example.org\r\n"
                               "Subject: Hello\r\n"
                               "Message-ID: <1760000000.acc-1@mail.test>\r\n") +
                       kTail + "<p>Hi</p>\r\n"},
        HeaderCase{"QuotesRemovedCommaAndNonAsciiKept",
                   [](SendArgs& a) { a.from_name = "\"Byr\u00f6n, \"Ada\"\""; },
                   std::string("From: \"Byr\u00f6n, Ada\" <ada@example.org>\r\n"
                               "To: bob@example.org\r\n"
                               "Subject: Hello\r\n"
                               "Message-ID: <1760000000.acc-1@mail.test>\r\n") +
                       kTail + "<p>Hi</p>\r\n"},
        HeaderCase{"CcAndSeveralToJoined",
                   [](SendArgs& a) {
                     a.to = {"bob@example.org", " Carl <carl@example.org>"};
                     a.cc = {"dan@example.org", "bob@example.org"};
                   },
                   std::string("From: \"Ada Byron\" <ada@example.org>\r\n"
                               "To: bob@example.org,  Carl <carl@example.org>\r\n"
                               "Cc: dan@example.org, bob@example.org\r\n"
                               "Subject: Hello\r\n"
                               "Message-ID: <1760000000.acc-1@mail.test>\r\n") +
                       kTail + "<p>Hi</p>\r\n"},
        HeaderCase{"ReadReceiptAfterMessageId", [](SendArgs& a) { a.request_read_receipt = true; },
                   std::string("From: \"Ada Byron\" <ada@example.org>\r\n"
                               "To: bob@example.org\r\n"
                               "Subject: Hello\r\n"
                               "Message-ID: <1760000000.acc-1@mail.test>\r\n"
                               "Disposition-Notification-To: <ada@example.org>\r\n") +
                       kTail + "<p>Hi</p>\r\n"},
        HeaderCase{"NonAsciiSubjectUnencoded",
                   [](SendArgs& a) { a.subject = "Gr\u00fc\u00dfe \u2013 \u65e5\u672c"; },
                   std::string("From: \"Ada Byron\" <ada@example.org>\r\n"
                               "To: bob@example.org\r\n"
                               "Subject: Gr\u00fc\u00dfe \u2013 \u65e5\u672c\r\n"
                               "Message-ID: <1760000000.acc-1@mail.test>\r\n") +
                       kTail + "<p>Hi</p>\r\n"},
        HeaderCase{"BodyLineEndsUnchangedOneFinalCrlf",
                   [](SendArgs& a) { a.body_html = "<p>a</p>\n<p>b</p>\r\n.\r\n"; },
                   std::string("From: \"Ada Byron\" <ada@example.org>\r\n"
                               "To: bob@example.org\r\n"
                               "Subject: Hello\r\n"
                               "Message-ID: <1760000000.acc-1@mail.test>\r\n") +
                       kTail + "<p>a</p>\n<p>b</p>\r\n.\r\n\r\n"},
        HeaderCase{"LineBreaksInHeaderValuesBecomeSpaces",
                   [](SendArgs& a) {
                     a.from_name = "Ada\r\nBcc: eve@example.org";
                     a.subject = "Re: Hi\r\nX-Evil: 1\r\n\r\n<p>evil</p>\n";
                   },
                   std::string("From: \"Ada  Bcc: eve@example.org\" <ada@example.org>\r\n"
                               "To: bob@example.org\r\n"
                               "Subject: Re: Hi  X-Evil: 1    <p>evil</p> \r\n"
                               "Message-ID: <1760000000.acc-1@mail.test>\r\n") +
                       kTail + "<p>Hi</p>\r\n"},
        HeaderCase{"EmptyBodyAndName",
                   [](SendArgs& a) {
                     a.body_html.clear();
                     a.from_name = "\"\"";
                   },
                   std::string("From: \"\" <ada@example.org>\r\n"
                               "To: bob@example.org\r\n"
                               "Subject: Hello\r\n"
                               "Message-ID: <1760000000.acc-1@mail.test>\r\n") +
                       kTail + "\r\n"}),
    [](const auto& info) { return info.param.name; });

TEST(ComposeMail, RecipientsAreToThenCcUnchanged) {
  SendArgs a = base_args();
  a.to = {" b@x.org ", "c@x.org"};
  a.cc = {"c@x.org", "Dee <d@x.org>"};
  EXPECT_THAT(compose_mail(a, 1, "d").recipients,
              ElementsAre(" b@x.org ", "c@x.org", "c@x.org", "Dee <d@x.org>"));
}

TEST(ComposeMail, MessageIdKeepsAccountIdAndSendTime) {
  EXPECT_EQ(make_message_id(0, "a b\"c", "example.net"), "<0.a b\"c@example.net>");
  EXPECT_EQ(make_message_id(18446744073709551615ull, "x", "d"), "<18446744073709551615.x@d>");
}

}  // namespace
}  // namespace pendrel::mail
