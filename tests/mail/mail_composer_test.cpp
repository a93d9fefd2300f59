/*
 * These tests check the whole text compose_mail builds: header lines, a fixed tail of date,
 * message id and MIME headers, and a quoted-printable body. The parameterised cases each apply one
 * edit to a common set of arguments and compare the result exactly. The other tests check where
 * the read-receipt header goes, the bare envelope sender and recipients, and make_message_id.
 */
#include "mail/mail_composer.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail/mime_encoding.hpp"

namespace pendrel::mail {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The common arguments: one sender with a display name, one recipient, a subject and an HTML body.
// Each case changes only what it tests.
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

// name becomes the test's suffix through the lambda closing INSTANTIATE_TEST_SUITE_P. edit is a
// captureless lambda held as a function pointer.
struct HeaderCase {
  std::string name;
  void (*edit)(SendArgs&);
  // The header lines from From to Subject; the rest is the same for all.
  std::string head;
  std::string body;
};

class ComposeHeaders : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(ComposeHeaders, WritesTheWholeMessage) {
  SendArgs a = base_args();
  GetParam().edit(a);
  // The date comes from rfc5322_date for the same time given to compose_mail, so its format is not
  // fixed here. The Message-ID is time, ".", account id, "@", domain.
  const std::string tail = "Date: " + rfc5322_date(1760000000) +
                           "\r\n"
                           "Message-ID: <1760000000.acc-1@mail.test>\r\n"
                           "MIME-Version: 1.0\r\n"
                           "Content-Type: text/html; charset=utf-8\r\n"
                           "Content-Transfer-Encoding: quoted-printable\r\n"
                           "X-Mailer: Kestle Pendrel 1.0.0 (GTK WebKit shell; C++)\r\n"
                           "\r\n";
  EXPECT_EQ(compose_mail(a, 1760000000, "mail.test").text,
            GetParam().head + tail + GetParam().body);
}

// Every body ends with an added CRLF: "<p>Hi</p>" becomes "<p>Hi</p>\r\n", and an empty body
// becomes "\r\n". In the body case, "=" becomes "=3D", a lone LF becomes CRLF, the space inside "b
// </p>" stays, and the "." line is kept as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComposeHeaders,
    ::testing::Values(
        HeaderCase{"Plain", [](SendArgs&) {},
                   "From: \"Ada Byron\" <ada@example.org>\r\n"
                   "To: bob@example.org\r\n"
                   "Subject: Hello\r\n",
                   "<p>Hi</p>\r\n"},
        HeaderCase{"QuotesAndBackslashEscapedInTheName",
                   [](SendArgs& a) { a.from_name = "Ada \"the\" C:\\Byron, Jr."; },
                   "From: \"Ada \\\"the\\\" C:\\\\Byron, Jr.\" <ada@example.org>\r\n"
                   "To: bob@example.org\r\n"
                   "Subject: Hello\r\n",
                   "<p>Hi</p>\r\n"},
        HeaderCase{"NonAsciiNameAndSubjectAsEncodedWords",
                   [](SendArgs& a) {
                     // A non-ASCII name becomes one base64 encoded word with its quotes inside the
                     // encoded bytes, so they are not escaped. The subject's CJK and dash are
                     // encoded the same way.
                     a.from_name = "J\u00fcrgen \"JJ\" Doe, Jr.";
                     a.subject = "Gr\u00fc\u00dfe \u2013 \u65e5\u672c";
                   },
                   "From: =?UTF-8?B?SsO8cmdlbiAiSkoiIERvZSwgSnIu?= <ada@example.org>\r\n"
                   "To: bob@example.org\r\n"
                   "Subject: =?UTF-8?B?R3LDvMOfZSDigJMg5pel5pys?=\r\n",
                   "<p>Hi</p>\r\n"},
        HeaderCase{"CcAndSeveralToWithDisplayNames",
                   [](SendArgs& a) {
                     a.to = {"bob@example.org", " Carl <carl@example.org>"};
                     a.cc = {"\"Dan \\\"D\\\"\" <dan@example.org>", "<bob@example.org>"};
                   },
                   "From: \"Ada Byron\" <ada@example.org>\r\n"
                   "To: bob@example.org, \"Carl\" <carl@example.org>\r\n"
                   "Cc: \"Dan \\\"D\\\"\" <dan@example.org>, bob@example.org\r\n"
                   "Subject: Hello\r\n",
                   "<p>Hi</p>\r\n"},
        HeaderCase{"LongSubjectFoldedAtBlanks",
                   [](SendArgs& a) {
                     // "Subject: " plus the words up to "everyone" is 75 characters, and adding "
                     // else" would make 80. The fold comes at that blank, which begins the
                     // continuation line.
                     a.subject =
                         "Quarterly planning notes for the infrastructure group and everyone "
                         "else who asked";
                   },
                   "From: \"Ada Byron\" <ada@example.org>\r\n"
                   "To: bob@example.org\r\n"
                   "Subject: Quarterly planning notes for the infrastructure group and everyone\r\n"
                   " else who asked\r\n",
                   "<p>Hi</p>\r\n"},
        HeaderCase{"BodyLineEndsBecomeCrlfAndAreQuotedPrintable",
                   [](SendArgs& a) { a.body_html = "<p>a=b</p>\n<p>b </p>\r\n.\r\n"; },
                   "From: \"Ada Byron\" <ada@example.org>\r\n"
                   "To: bob@example.org\r\n"
                   "Subject: Hello\r\n",
                   "<p>a=3Db</p>\r\n<p>b </p>\r\n.\r\n\r\n"},
        HeaderCase{"LineBreaksInHeaderValuesCannotAddHeaders",
                   [](SendArgs& a) {
                     // Each CR and each LF becomes a space: "Ada\r\nBcc" becomes "Ada  Bcc", and
                     // "\r\n\r\n" becomes four spaces. No new header line or blank separator line
                     // can be formed.
                     a.from_name = "Ada\r\nBcc: eve@example.org";
                     a.subject = "Re: Hi\r\nX-Evil: 1\r\n\r\n<p>evil</p>";
                   },
                   "From: \"Ada  Bcc: eve@example.org\" <ada@example.org>\r\n"
                   "To: bob@example.org\r\n"
                   "Subject: Re: Hi  X-Evil: 1    <p>evil</p>\r\n",
                   "<p>Hi</p>\r\n"},
        HeaderCase{"EmptyBodyAndName",
                   [](SendArgs& a) {
                     // An empty name is still written as a quoted "" before the address.
                     a.body_html.clear();
                     a.from_name = "";
                   },
                   "From: \"\" <ada@example.org>\r\n"
                   "To: bob@example.org\r\n"
                   "Subject: Hello\r\n",
                   "\r\n"}),
    [](const auto& info) { return info.param.name; });

// from_email carries a display name and spaces, yet the From line uses from_name and the bare
// address. Disposition-Notification-To comes right after Message-ID and holds only the bare
// address in angle brackets.
TEST(ComposeMail, ReadReceiptFollowsTheMessageIdWithTheBareSender) {
  SendArgs a = base_args();
  a.request_read_receipt = true;
  a.from_email = " Ada <ada@example.org> ";
  const std::string text = compose_mail(a, 7, "d").text;
  EXPECT_THAT(text, HasSubstr("From: \"Ada Byron\" <ada@example.org>\r\n"));
  EXPECT_THAT(text, HasSubstr("Message-ID: <7.acc-1@d>\r\n"
                              "Disposition-Notification-To: <ada@example.org>\r\n"
                              "MIME-Version: 1.0\r\n"));
}

TEST(ComposeMail, EnvelopeHoldsBareAddressesToThenCc) {
  SendArgs a = base_args();
  a.from_email = "Ada <ada@example.org>";
  a.to = {" b@x.org ", "c@x.org"};
  a.cc = {"c@x.org", "Dee <d@x.org>", "\"E, F\" <e@x.org>"};
  const ComposedMail m = compose_mail(a, 1, "d");
  EXPECT_EQ(m.sender, "ada@example.org");
  EXPECT_THAT(m.recipients, ElementsAre("b@x.org", "c@x.org", "c@x.org", "d@x.org", "e@x.org"));
}

TEST(ComposeMail, MessageIdKeepsAccountIdAndSendTime) {
  // The account id goes in unchanged, space and quote included.
  EXPECT_EQ(make_message_id(0, "a b\"c", "example.net"), "<0.a b\"c@example.net>");
  // The largest 64-bit time is printed in full, with no wrap or truncation.
  EXPECT_EQ(make_message_id(18446744073709551615ull, "x", "d"), "<18446744073709551615.x@d>");
}

}  // namespace
}  // namespace pendrel::mail
