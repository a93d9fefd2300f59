// The one mapping of curl's failures to texts: each status to its cause,
// curl's first line kept as the detail and never the help text after it.
#include "mail/curl/curl_failure.hpp"

#include <gtest/gtest.h>

namespace pendrel::mail {
namespace {

using Kind = CurlFailure::Kind;

// Each case passes curl's exit status and standard error through describe_curl_failure with a
// 15-second limit and checks the text and the kind. One status can name different causes depending
// on curl's first line: 35 splits on wrong version number versus handshake failure, 8 on a weird
// reply versus a failed command, and 55 on RCPT versus MAIL.
TEST(CurlFailure, EachStatusNamesItsCause) {
  struct Case {
    int code;
    std::string error_output;
    Kind kind;
    std::string text;
  };
  // The text is the cause, then curl's first line in parentheses. Status 52 has no error output,
  // so it gets no parenthesis. Status 28 gets none either, since its byte count is dropped. Status
  // 99 falls back to the general cause with "exit status 99".
  const Case cases[] = {
      {60,
       "curl: (60) SSL certificate problem: self-signed certificate\n"
       "More details here: https://curl.se/docs/sslcerts.html\n\n"
       "curl failed to verify the legitimacy of the server and therefore could not\n",
       Kind::other,
       "the certificate is not trusted (curl: (60) SSL certificate problem: self-signed "
       "certificate)"},
      {35, "curl: (35) OpenSSL/3.0.19: error:0A00010B:SSL routines::wrong version number\n",
       Kind::other,
       "the server does not speak TLS on this port (curl: (35) OpenSSL/3.0.19: "
       "error:0A00010B:SSL routines::wrong version number)"},
      {35, "curl: (35) OpenSSL/3.0.19: error:0A000410:SSL routines::sslv3 alert handshake failure",
       Kind::other,
       "the TLS handshake with the server failed (curl: (35) OpenSSL/3.0.19: error:0A000410:SSL "
       "routines::sslv3 alert handshake failure)"},
      {64, "curl: (64) STARTTLS not available.\n", Kind::other,
       "the server does not offer STARTTLS (curl: (64) STARTTLS not available.)"},
      // curl's byte count is of the payload only: untrue of a server that
      // sent its greeting, or a byte a second, so it is not repeated.
      {28, "curl: (28) Operation timed out after 15001 milliseconds with 0 bytes received\n",
       Kind::other, "the server did not answer within 15 seconds"},
      {67, "curl: (67) Login denied\n", Kind::login_refused,
       "the server refused the login (curl: (67) Login denied)"},
      {8, "curl: (8) Weird server reply\n", Kind::other,
       "the server's answer was not understood (curl: (8) Weird server reply)"},
      {8, "curl: (8) Command failed: 502\n", Kind::command_refused,
       "the server refused a command (curl: (8) Command failed: 502)"},
      {55, "curl: (55) RCPT failed: 550\n", Kind::command_refused,
       "the server refused a recipient (curl: (55) RCPT failed: 550)"},
      {55, "curl: (55) MAIL failed: 553\n", Kind::command_refused,
       "the server refused the sender (curl: (55) MAIL failed: 553)"},
      {7, "curl: (7) Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't connect\n",
       Kind::other,
       "the server could not be reached (curl: (7) Failed to connect to 127.0.0.1 port 9 after 0 "
       "ms: Couldn't connect)"},
      {52, "", Kind::other, "the server closed the connection without answering"},
      // Another program's lines before curl's own: curl's line is the detail.
      {56, "0 0\ncurl: (56) Recv failure: Connection reset by peer\n", Kind::other,
       "the connection broke off (curl: (56) Recv failure: Connection reset by peer)"},
      {99, "something odd\nand more\n", Kind::other,
       "curl could not complete the exchange (exit status 99) (something odd)"},
  };
  for (const auto& c : cases) {
    // The first brace field is true here and false in the killed case below. The empty third field
    // is standard output. The 15 is the limit that the timeout text reports as "within 15
    // seconds".
    const CurlFailure f = describe_curl_failure({true, c.code, "", c.error_output}, 15);
    EXPECT_EQ(f.text(), c.text) << c.code;
    // The kind is other in every case except 67 (login_refused) and the command, recipient and
    // sender refusals of 8 and 55 (command_refused).
    EXPECT_EQ(f.kind, c.kind) << c.text;
  }
  // With the first field false, the text names no status and no detail, even though the status is
  // -1.
  const CurlFailure killed = describe_curl_failure({false, -1, "", ""}, 15);
  EXPECT_EQ(killed.text(), "curl was stopped before it finished");
}

// A line starting "curl:" is chosen wherever it falls: the blank line, the spaces-only line and
// "warn: x" before it are passed over, and "more" after it is ignored.
TEST(CurlFailure, FirstLineIsCurlsOwnElseTheFirstNonBlankOne) {
  EXPECT_EQ(curl_first_line("\n  \nwarn: x\ncurl: (6) Could not resolve host: h\nmore\n"),
            "curl: (6) Could not resolve host: h");
  // With no "curl:" line, the first line holding more than blanks is kept, trimmed to "first".
  // Empty input gives an empty string.
  EXPECT_EQ(curl_first_line("\n  first \nsecond\n"), "first");
  EXPECT_EQ(curl_first_line(""), "");
}

}  // namespace
}  // namespace pendrel::mail
