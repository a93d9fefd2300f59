/*
 * Checks the mail encoders that turn UTF-8 text into wire form: quoted-printable bodies,
 * unstructured header values and encoded words, mailbox parsing and writing, display-name phrases,
 * folded header lines and RFC 5322 dates. Most suites are value-parameterized, so each TextCase or
 * MailboxCase row pairs an input with the exact expected output. The lambda given to each
 * instantiation names each generated test after its row. The looser tests instead scan the output
 * piece by piece between CRLFs, checking each piece against kMaxBodyLine or kMaxHeaderLine and
 * decoding or unfolding the pieces back to the input.
 */
#include "mail/mime_encoding.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "support/temp_home.hpp"
#include "text/base64.hpp"
#include "text/text.hpp"

namespace pendrel::mail {
namespace {

// One row of a text table; PrintTo makes gtest print only the row's name, not both strings, when a
// case fails.
struct TextCase {
  std::string name;
  std::string in;
  std::string out;
  friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
};

class QuotedPrintable : public ::testing::TestWithParam<TextCase> {};

TEST_P(QuotedPrintable, Encodes) {
  EXPECT_EQ(encode_quoted_printable(GetParam().in), GetParam().out);
}

// In these rows '=' becomes =3D, each CR, LF or CRLF becomes CRLF, and a blank before a line end
// or the input's end is escaped. With 77 letters, 75 letters plus the soft-break '=' fill 76
// columns. After 74 letters, the six characters of =C3=A9 move to the next line together.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuotedPrintable,
    ::testing::Values(
        TextCase{"AsciiAsItStands", "<p class=\"a\">Hi!</p>", "<p class=3D\"a\">Hi!</p>"},
        TextCase{"EveryLineBreakBecomesCrlf", "a\nb\r\nc\rd\n\n", "a\r\nb\r\nc\r\nd\r\n\r\n"},
        TextCase{"BlanksBeforeALineEndAreEncoded", "a \nb\t\r\nc ", "a=20\r\nb=09\r\nc=20"},
        TextCase{"NonAsciiAndControlBytes", "Gr\u00fc\u00dfe\x01\x7f", "Gr=C3=BC=C3=9Fe=01=7F"},
        TextCase{"DotsStayForTheTransportToStuff", "x\n.\n..y", "x\r\n.\r\n..y"},
        // 76 characters fit a line exactly; a 77th needs a soft break, and an
        // =XX is never split by one.
        TextCase{"SeventySixFitExactly", std::string(76, 'a'), std::string(76, 'a')},
        TextCase{"SoftBreakKeepsTheEqualsSign", std::string(77, 'a'),
                 std::string(75, 'a') + "=\r\naa"},
        TextCase{"EncodedByteIsNotSplit", std::string(74, 'a') + "\u00e9",
                 std::string(74, 'a') + "=\r\n=C3=A9"}),
    [](const auto& info) { return info.param.name; });

// Each "wörd = " encodes to about 15 characters, so 300 of them give far more than 40 lines. The
// input has no line breaks, so every CRLF must be a soft break with '=' before it. The piece after
// the last CRLF is checked on its own.
TEST(QuotedPrintable, LongLineIsCutIntoLinesOfAtMostSeventySix) {
  std::string typed;
  for (int i = 0; i < 300; ++i) typed += "w\u00f6rd = ";
  const std::string qp = encode_quoted_printable(typed);
  size_t start = 0, lines = 0;
  for (size_t nl; (nl = qp.find("\r\n", start)) != std::string::npos; start = nl + 2, ++lines) {
    EXPECT_LE(nl - start, kMaxBodyLine);
    EXPECT_EQ(qp[nl - 1], '=') << "a hard break appeared in one typed line";
  }
  EXPECT_LE(qp.size() - start, kMaxBodyLine);
  EXPECT_GT(lines, 40u);
}

// Plain ASCII stays as typed, trailing blanks included. Leading blanks, control bytes or text that
// looks like an encoded word turn the whole value into one base64 word. CR and LF each become a
// blank.
class Unstructured : public ::testing::TestWithParam<TextCase> {};

TEST_P(Unstructured, WritesTheValue) {
  EXPECT_EQ(unstructured_value(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Unstructured,
    ::testing::Values(TextCase{"PlainAscii", "Re: lunch (today?)", "Re: lunch (today?)"},
                      TextCase{"Empty", "", ""}, TextCase{"TrailingBlanksKept", "Hi  ", "Hi  "},
                      TextCase{"LeadingBlanksEncoded", "  Hi", "=?UTF-8?B?ICBIaQ==?="},
                      TextCase{"LooksLikeAnEncodedWord",
                               "=?UTF-8?B?SGk=?=", "=?UTF-8?B?PT9VVEYtOD9CP1NHaz0/PQ==?="},
                      TextCase{"ControlCharacter", "a\x01", "=?UTF-8?B?YQE=?="},
                      TextCase{"LineBreaksBecomeBlanks", "a\r\nb", "a  b"}),
    [](const auto& info) { return info.param.name; });

// The loop splits at blanks and strips the 10-character prefix and 2-character suffix. Each
// decoded piece must be valid UTF-8, so no cut fell inside a character, and the two pieces must
// rejoin to the input.
TEST(EncodedWords, NeverCutACharacterAndStayWithinSeventyFive) {
  // 13 four-byte characters are 52 bytes: the first word must stop at 36.
  std::string text;
  for (int i = 0; i < 13; ++i) text += "\U0001F600";
  text = "a" + text + "b";
  const std::string words = encode_words(text);
  std::string decoded;
  size_t pos = 0;
  int count = 0;
  while (pos < words.size()) {
    size_t end = words.find(' ', pos);
    if (end == std::string::npos) end = words.size();
    const std::string word = words.substr(pos, end - pos);
    EXPECT_LE(word.size(), 75u);
    ASSERT_TRUE(word.starts_with("=?UTF-8?B?") && word.ends_with("?=")) << word;
    auto bytes = text::decode_base64(word.substr(10, word.size() - 12));
    ASSERT_TRUE(bytes) << word;
    EXPECT_TRUE(text::is_valid_utf8(*bytes)) << "a character was cut in " << word;
    decoded += *bytes;
    pos = end + 1;
    ++count;
  }
  EXPECT_EQ(decoded, text);
  EXPECT_EQ(count, 2);
}

// 200 letters have no blank to fold at, so they are written as encoded words. The expected output
// is six CRLF-ended lines within kMaxHeaderLine, with nothing after the last CRLF.
TEST(EncodedWords, WordTooLongToFoldIsEncodedOnShortLines) {
  const std::string line = header_line("Subject", unstructured_value(std::string(200, 'x')));
  EXPECT_THAT(line, ::testing::StartsWith("Subject: =?UTF-8?B?"));
  size_t start = 0, lines = 0;
  for (size_t nl; (nl = line.find("\r\n", start)) != std::string::npos; start = nl + 2, ++lines)
    EXPECT_LE(nl - start, kMaxHeaderLine);
  EXPECT_EQ(start, line.size());
  EXPECT_EQ(lines, 6u);
}

// header is what mailbox_text must write back for the parsed name and address.
struct MailboxCase {
  std::string written;
  std::string name;
  std::string address;
  std::string header;
};

class Mailboxes : public ::testing::TestWithParam<MailboxCase> {};

TEST_P(Mailboxes, ParseAndWrite) {
  const Mailbox m = parse_mailbox(GetParam().written);
  EXPECT_EQ(m.name, GetParam().name);
  EXPECT_EQ(m.address, GetParam().address);
  EXPECT_EQ(mailbox_text(m), GetParam().header);
}

// In these rows a plain name is written back quoted, and quoted-name escapes are removed when
// parsing and restored when writing.
INSTANTIATE_TEST_SUITE_P(
    Cases, Mailboxes,
    ::testing::Values(MailboxCase{"bob@example.test", "", "bob@example.test", "bob@example.test"},
                      MailboxCase{" <bob@example.test> ", "", "bob@example.test",
                                  "bob@example.test"},
                      MailboxCase{"Bob B <bob@example.test>", "Bob B", "bob@example.test",
                                  "\"Bob B\" <bob@example.test>"},
                      MailboxCase{"\"Doe, \\\"JJ\\\" \\\\ Jr.\" < j@x.test >", "Doe, \"JJ\" \\ Jr.",
                                  "j@x.test", "\"Doe, \\\"JJ\\\" \\\\ Jr.\" <j@x.test>"},
                      MailboxCase{"Jos\u00e9 <j@x.test>", "Jos\u00e9", "j@x.test",
                                  "=?UTF-8?B?Sm9zw6k=?= <j@x.test>"},
                      // Not an angle address at the end: all of it is the address.
                      MailboxCase{"Bob <bob@example.test", "", "Bob <bob@example.test",
                                  "Bob <bob@example.test"}));

// name45 is the two-byte Æ plus 43 letters, 45 bytes. These become 60 base64 characters, plus the
// 12-character wrapper gives 72, and one more byte falls back to the default word size.
TEST(DisplayName, LongAsciiStaysQuotedAndANameUpToFortyFiveBytesIsOneWord) {
  EXPECT_EQ(display_name_phrase(std::string(90, 'N')), "\"" + std::string(90, 'N') + "\"");
  const std::string name45 = "\u00c6" + std::string(43, 'x');
  EXPECT_EQ(display_name_phrase(name45), encode_words(name45, 45));
  EXPECT_EQ(encode_words(name45, 45).find(' '), std::string::npos);
  EXPECT_EQ(encode_words(name45, 45).size(), 72u);
  // Longer, it is cut into words of the usual size, and plain words between
  // non-ASCII ones stay quoted strings, each run keeping its own blanks.
  EXPECT_EQ(display_name_phrase(name45 + "y"), encode_words(name45 + "y"));
  // Runs holding non-ASCII are encoded with their blanks inside the word. ASCII runs become quoted
  // strings with inner quotes escaped. The blank or tab between runs stays outside as the
  // separator.
  EXPECT_EQ(display_name_phrase(" Zo\u00eb \u00c5str\u00f6m von  \"der\" \u00c6r\u00f8 "
                                "und\tM\u00fcller L\u00fcdenscheidt "),
            encode_words(" Zo\u00eb \u00c5str\u00f6m", 45) + " \"von  \\\"der\\\"\" " +
                encode_words("\u00c6r\u00f8", 45) + " \"und\"\t" +
                encode_words("M\u00fcller L\u00fcdenscheidt ", 45));
  // The first word goes to a line of its own when it does not fit after the
  // header's name.
  const std::string line = header_line("From", encode_words(name45, 45) + " <a@x.test>");
  EXPECT_EQ(line, "From:\r\n " + encode_words(name45, 45) + "\r\n <a@x.test>\r\n");
  // Any other first word stays beside the name, however long.
  const std::string id = "<" + std::string(70, 'i') + "@x.test>";
  EXPECT_EQ(header_line("Message-ID", id), "Message-ID: " + id + "\r\n");
}

// Removing each CRLF must give back "To: " plus the value, so folding only puts CRLF before an
// existing blank. The last check shows that a CRLF inside a value becomes two blanks, so "B: c"
// cannot start its own header line.
TEST(HeaderLine, FoldsBeforeBlanksAndNeverLeavesABlankLine) {
  std::string value;
  for (int i = 0; i < 30; ++i) value += "word" + std::to_string(i) + " ";
  const std::string line = header_line("To", value);
  ASSERT_TRUE(line.ends_with("\r\n"));
  std::string unfolded;
  size_t start = 0;
  for (size_t nl; (nl = line.find("\r\n", start)) != std::string::npos; start = nl + 2) {
    const std::string piece = line.substr(start, nl - start);
    EXPECT_LE(piece.size(), kMaxHeaderLine);
    EXPECT_NE(piece.find_first_not_of(" \t"), std::string::npos);
    if (start > 0) {
      EXPECT_EQ(piece[0], ' ');
    }
    unfolded += piece;
  }
  EXPECT_EQ(unfolded, "To: " + value);
  EXPECT_EQ(header_line("X", "a\r\nB: c"), "X: a  B: c\r\n");
}

// The same instant is formatted in three POSIX TZ zones. In "<+0530>-5:30" the POSIX sign is
// inverted, so the zone is east of UTC and prints +0530.
TEST(Rfc5322Date, LocalTimeWithItsOffset) {
  struct Zone {
    const char* tz;
    const char* expected;
  };
  for (const Zone& z : {Zone{"UTC0", "Thu, 9 Oct 2025 08:53:20 +0000"},
                        Zone{"PST8PDT,M3.2.0,M11.1.0", "Thu, 9 Oct 2025 01:53:20 -0700"},
                        Zone{"<+0530>-5:30", "Thu, 9 Oct 2025 14:23:20 +0530"}}) {
    // tzset rereads TZ after it changes. The tzset after the loop runs once each ScopedEnv has
    // gone out of scope, so it loads the zone the environment holds then.
    testing::ScopedEnv tz("TZ", z.tz);
    tzset();
    EXPECT_EQ(rfc5322_date(1759999999 + 1), z.expected) << z.tz;
  }
  tzset();
}

}  // namespace
}  // namespace pendrel::mail
