// The message parser: header blocks, bodies and multipart walks, encoded
// words, quoted-printable, addresses and the HTML helpers.
#include "mail/message_parser.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pendrel::mail {
namespace {

// This is the exact opening tag that plain_text_to_html puts before the escaped text. Tests
// compare whole strings, so any change to this style attribute has to be made here as well.
const std::string wrap_open =
    "<div style=\"font-family: -apple-system, BlinkMacSystemFont, 'Segoe UI', Roboto, Helvetica, "
    "Arial, sans-serif; white-space: pre-wrap; line-height: 1.6;\">";

// This is the expected HTML for a plain-text body: text that is already escaped, inside the
// wrapper div.
std::string wrapped(const std::string& escaped) { return wrap_open + escaped + "</div>"; }

// The two parser stages run in order: the header block is split off first, then the body slice is
// walked using those headers.
MessageBodies bodies_of(std::string_view raw) {
  auto parsed = parse_message_headers(raw);
  return extract_message_bodies(parsed.headers, parsed.body);
}

// ---- header block -------------------------------------------------------

TEST(ParseMessageHeaders, ContinuationJoinsWithCrlfAndLfAlike) {
  // Both line-end styles fold a continuation into the value before it with one space, so 'a' plus
  // ' b' gives 'a b'. The blank line after it ends the header block in each case.
  for (std::string eol : {"\r\n", "\n"}) {
    const std::string raw = "Subject: a" + eol + " b" + eol + eol + "body";
    auto parsed = parse_message_headers(raw);
    // Header names are stored in lowercase, so 'Subject' is looked up as 'subject'.
    EXPECT_EQ(parsed.headers.at("subject"), "a b") << "eol size " << eol.size();
    EXPECT_EQ(parsed.body, "body");
  }
}

TEST(ParseMessageHeaders, BodyIsASliceAfterTheFirstBlankLine) {
  const std::string raw = "A: 1\r\n\r\nfirst\r\n\r\nsecond";
  auto parsed = parse_message_headers(raw);
  EXPECT_EQ(parsed.body, "first\r\n\r\nsecond");
  // The body is a view into raw, not a copy. 'A: 1\r\n' is 6 bytes and the blank '\r\n' is 2 more,
  // so the body starts at offset 8. raw therefore has to outlive the parse result.
  EXPECT_EQ(parsed.body.data(), raw.data() + 8);
  // CR LF CR LF wins over an earlier LF LF.
  auto both = parse_message_headers("A: 1\n\nB: 2\r\n\r\nbody");
  EXPECT_EQ(both.body, "body");
  // 'B: 2', which follows the LF LF, still lands in the map, so the LF LF did not end the block.
  EXPECT_EQ(both.headers.at("b"), "2");
}

// One header-block case holds a test name, the raw text and every entry expected in the resulting
// map.
struct HeaderCase {
  const char* name;
  std::string raw;
  std::vector<std::pair<std::string, std::string>> expected;  // the whole map
};

class HeaderCases : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderCases, GiveTheMap) {
  const auto& c = GetParam();
  auto parsed = parse_message_headers(c.raw);
  // The expected pairs become a HeaderMap, so equality covers the keys, the values and the entry
  // count. An extra parsed header also fails.
  HeaderMap expected(c.expected.begin(), c.expected.end());
  EXPECT_EQ(parsed.headers, expected);
}

// A line ': nameless' is dropped together with its ' more' continuation. Of two Subject lines the
// later one wins. 'no colon here' is skipped yet keeps Subject open, so '\tb' still joins it. A
// blank-only continuation adds one space that is kept. Values are trimmed of Unicode blanks such
// as U+00A0 and U+3000, and a lone trailing CR is trimmed as well. The name field becomes the
// test-name suffix.
INSTANTIATE_TEST_SUITE_P(
    Parser, HeaderCases,
    ::testing::Values(
        HeaderCase{"empty_name_drops_its_continuations",
                   "From: x\r\n: nameless\r\n more\r\nTo: y\r\n\r\n",
                   {{"from", "x"}, {"to", "y"}}},
        HeaderCase{"later_header_wins", "Subject: one\nSubject: two\n\n", {{"subject", "two"}}},
        HeaderCase{"line_without_colon_keeps_header_open",
                   "Subject: a\nno colon here\n\tb\n\n",
                   {{"subject", "a b"}}},
        HeaderCase{
            "blank_continuation_leaves_one_space", "Subject: a\n   \n\n", {{"subject", "a "}}},
        HeaderCase{"no_blank_line_all_headers", "A: 1\nB: 2", {{"a", "1"}, {"b", "2"}}},
        HeaderCase{"names_trimmed_and_lowercased_values_trimmed",
                   "Content-TYPE \t:  text/html  \n\n",
                   {{"content-type", "text/html"}}},
        HeaderCase{"continuation_before_any_header_ignored", " stray\nA: 1\n\n", {{"a", "1"}}},
        HeaderCase{"value_keeps_later_colons",
                   "Date: Mon, 1 Jan 2024 10:00:00\n\n",
                   {{"date", "Mon, 1 Jan 2024 10:00:00"}}},
        HeaderCase{"unicode_white_space_trimmed", "X: \u00a0v\u3000\n\n", {{"x", "v"}}},
        HeaderCase{"last_line_keeps_its_cr_and_trim_removes_it", "A: 1\r", {{"a", "1"}}},
        HeaderCase{"empty_text", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseMessageHeaders, WithoutBlankLineTheBodyIsEmpty) {
  // Without a blank line every line is a header and the body is empty. The last header needs no
  // line end.
  auto parsed = parse_message_headers("Subject: only\nFrom: a");
  EXPECT_EQ(parsed.body, "");
  EXPECT_EQ(parsed.headers.size(), 2u);
}

// ---- single-part bodies -------------------------------------------------

struct BodyCase {
  const char* name;
  std::string raw;
  // This is the expected text after transfer and charset decoding, trimmed.
  std::string text;
  // Expected HTML. A single-part body with no HTML gives an empty string here, whereas several
  // multipart tests below expect the wrapped text instead.
  std::string html;
};

class BodyCases : public ::testing::TestWithParam<BodyCase> {};

TEST_P(BodyCases, GiveTextAndHtml) {
  const auto& c = GetParam();
  // bodies_of runs both stages, so each case is a whole raw message with its own headers.
  auto b = bodies_of(c.raw);
  EXPECT_EQ(b.text, c.text);
  EXPECT_EQ(b.html, c.html);
}

// Base64 ignores line breaks and Unicode blanks, but a stray '*' or non-zero final bits leave the
// body as written and then trimmed. A quoted-printable '=' before a line end joins the lines, and
// '=3D' gives '='. In '\xff\xc3(' each bad byte becomes U+FFFD. A declared charset is applied
// after the transfer decoding. A missing, ASCII, unknown or mismatching charset falls back to
// reading UTF-8. An encoding such as 7bit leaves 'raw=41' untouched.
INSTANTIATE_TEST_SUITE_P(
    Parser, BodyCases,
    ::testing::Values(
        BodyCase{"plain_default_type_trimmed", "Subject: s\n\n  hello \n", "hello", ""},
        BodyCase{"html_gives_text_and_html", "Content-Type: Text/HTML\n\n<p>Hi</p> ", "Hi",
                 "<p>Hi</p>"},
        BodyCase{"base64_with_line_breaks", "Content-Transfer-Encoding: BASE64\n\nSGVs\r\nbG8=\r\n",
                 "Hello", ""},
        BodyCase{"base64_with_unicode_space_removed",
                 "Content-Transfer-Encoding: base64\n\nSGVs\u00a0bG8=", "Hello", ""},
        BodyCase{"base64_stray_character_left_undecoded",
                 "Content-Transfer-Encoding: base64\n\n SGVs*bG8= \n", "SGVs*bG8=", ""},
        BodyCase{"base64_noncanonical_bits_left_undecoded",
                 "Content-Transfer-Encoding: base64\n\nSGVsbG9=", "SGVsbG9=", ""},
        BodyCase{"base64_html",
                 "Content-Type: text/html\nContent-Transfer-Encoding: base64\n\n"
                 "PGI+Qm9sZDwvYj4=",
                 "Bold", "<b>Bold</b>"},
        BodyCase{"quoted_printable_soft_breaks",
                 "Content-Transfer-Encoding: quoted-printable\n\nsoft=\r\nbreak=3D=\nok",
                 "softbreak=ok", ""},
        BodyCase{"invalid_utf8_replaced", "\n\nab\xff\xc3(cd", "ab\uFFFD\uFFFD(cd", ""},
        BodyCase{"invalid_utf8_inside_base64",
                 "Content-Transfer-Encoding: base64\n\n4oKs/w==",  // E2 82 AC FF
                 "\u20ac\uFFFD", ""},
        BodyCase{"declared_charset_decodes_quoted_printable",
                 "Content-Type: text/plain; charset=iso-8859-1\n"
                 "Content-Transfer-Encoding: quoted-printable\n\ncaf=E9",
                 "caf\u00e9", ""},
        BodyCase{"declared_charset_decodes_8bit",
                 "Content-Type: text/plain; charset=\"KOI8-R\"\n\n\xf0\xd2\xc9\xd7\xc5\xd4",
                 "\u041f\u0440\u0438\u0432\u0435\u0442", ""},
        BodyCase{"declared_charset_decodes_html",
                 "Content-Type: text/html; charset=windows-1252\n\n<p>\x80 caf\xe9</p>",
                 "\u20ac caf\u00e9", "<p>\u20ac caf\u00e9</p>"},
        BodyCase{"charset_in_rfc2231_form",
                 "Content-Type: text/plain; charset*=''iso-8859-1\n\ncaf\xe9", "caf\u00e9", ""},
        BodyCase{
            "stateful_charset_back_to_ascii",
            "Content-Type: text/plain; charset=iso-2022-jp\nContent-Transfer-Encoding: base64\n\n"
            "GyRCRnxLXBsoQg==",
            "\u65e5\u672c", ""},
        BodyCase{"missing_charset_reads_utf8", "Content-Type: text/plain\n\ncaf\xc3\xa9\xe9",
                 "caf\u00e9\uFFFD", ""},
        BodyCase{"ascii_charset_reads_utf8",
                 "Content-Type: text/plain; charset=us-ascii\n\ncaf\xc3\xa9", "caf\u00e9", ""},
        BodyCase{"unknown_charset_reads_utf8",
                 "Content-Type: text/plain; charset=x-unknown\n\ncaf\xc3\xa9\xe9",
                 "caf\u00e9\uFFFD", ""},
        BodyCase{"bytes_invalid_in_charset_read_as_utf8",
                 "Content-Type: text/plain; charset=shift_jis\n\n\xc3\xa9\xff\xff",
                 "\u00e9\uFFFD\uFFFD", ""},
        // Only text is a body: an image or document leaf gives nothing,
        // and is not decoded; message parts and a type that is no
        // "type/subtype" still read as text.
        BodyCase{"image_is_no_text",
                 "Content-Type: image/png\nContent-Transfer-Encoding: base64\n\nYWJj", "", ""},
        BodyCase{"document_is_no_text",
                 "Content-Type: Application/PDF; name=\"text/html\"\n\n%PDF-1.4", "", ""},
        BodyCase{"message_part_is_text", "Content-Type: message/delivery-status\n\nAction: failed",
                 "Action: failed", ""},
        BodyCase{"other_text_type_is_text", "Content-Type: text/calendar\n\nBEGIN:VCALENDAR",
                 "BEGIN:VCALENDAR", ""},
        BodyCase{"malformed_type_is_text", "Content-Type: garbage\n\nabc", "abc", ""},
        BodyCase{"unknown_encoding_undecoded", "Content-Transfer-Encoding: 7bit\n\nraw=41",
                 "raw=41", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- multipart ----------------------------------------------------------

TEST(ExtractMessageBodies, EmptyPlainPartAndHtmlPart) {
  auto b = bodies_of(
      "Content-Type: multipart/alternative; boundary=\"XyZ\"\n\n"
      "preamble\n--XyZ\nContent-Type: text/plain\n\n\n--XyZ\nContent-Type: text/html\n\n"
      "<p>Hi</p>\n--XyZ--\nepilogue\n");
  // The plain part is empty, so the text falls through to the HTML part's stripped text 'Hi'. The
  // preamble and the epilogue are never read.
  EXPECT_EQ(b.text, "Hi");
  EXPECT_EQ(b.html, "<p>Hi</p>");
}

TEST(ExtractMessageBodies, FirstTextAndLastHtmlWin) {
  auto two_plain = bodies_of(
      "Content-Type: multipart/mixed; boundary=b\n\n--b\nX: 1\n\none\n--b\nX: 2\n\ntwo\n--b--");
  // Two parts without Content-Type both count as text/plain, and the first one supplies the text.
  EXPECT_EQ(two_plain.text, "one");
  // With no HTML part anywhere, html becomes the wrapped text of that first part.
  EXPECT_EQ(two_plain.html, wrapped("one"));

  auto two_html = bodies_of(
      "Content-Type: multipart/mixed; boundary=b\n\n"
      "--b\nContent-Type: text/html\n\n<i>first</i>\n"
      "--b\nContent-Type: text/html\n\n<i>second</i>\n--b--");
  // With two HTML parts, the text comes from the first part's stripped markup while html is the
  // second, last one.
  EXPECT_EQ(two_html.text, "first");
  EXPECT_EQ(two_html.html, "<i>second</i>");

  auto html_first = bodies_of(
      "Content-Type: multipart/alternative; boundary=b\n\n"
      "--b\nContent-Type: text/html\n\n<b>rich</b>\n--b\nContent-Type: text/plain\n\nplain\n--b--");
  // The HTML part comes first, so its stripped text 'rich' is the text, and the later plain part
  // is not used for it.
  EXPECT_EQ(html_first.text, "rich");
  EXPECT_EQ(html_first.html, "<b>rich</b>");
}

// Only a multipart type has parts: a text part that carries a boundary
// parameter is text, delimiters and all, at the top and inside a multipart.
TEST(ExtractMessageBodies, OnlyAMultipartTypeHasParts) {
  auto top = bodies_of("Content-Type: text/plain; boundary=q\n\nnotice\n--q\nX: 1\n\ninner\n--q--");
  EXPECT_EQ(top.text, "notice\n--q\nX: 1\n\ninner\n--q--");
  auto nested = bodies_of(
      "Content-Type: multipart/report; boundary=r\n\n"
      "--r\nContent-Type: text/plain; boundary=r\n\nYour message could not be delivered.\n"
      "--r\nContent-Type: message/delivery-status\n\nAction: failed\n--r--\n");
  // Inside multipart/report, the text part repeats boundary r yet is still one text leaf. As the
  // first text, it wins over the delivery-status part after it.
  EXPECT_EQ(nested.text, "Your message could not be delivered.");
  auto upper = bodies_of("Content-Type: MultiPart/Mixed; boundary=q\n\n--q\nX: 1\n\ninner\n--q--");
  // The multipart check ignores case, so 'MultiPart/Mixed' splits just like 'multipart/mixed'.
  EXPECT_EQ(upper.text, "inner");
}

// A quoted boundary ends at its closing quote: a comment or stray text after
// it, or a ';' inside it, changes nothing.
TEST(ExtractMessageBodies, QuotedBoundaryEndsAtItsClosingQuote) {
  // The four forms are a trailing comment, stray text glued to the closing quote, blanks around
  // the quoted value, and a quote that never closes. Each must give the boundary b1.
  for (const std::string param : {"boundary=\"b1\" (a comment)", "boundary=\"b1\"stray; charset=x",
                                  "boundary= \"b1\" ", "boundary=\"b1"}) {
    auto b = bodies_of("Content-Type: multipart/mixed; " + param + "\n\n--b1\nX: 1\n\nv\n--b1--");
    EXPECT_EQ(b.text, "v") << param;
  }
  auto semi =
      bodies_of("Content-Type: multipart/mixed; boundary=\"a;b\"\n\n--a;b\nX: 1\n\nv\n--a;b--");
  // Inside quotes the ';' belongs to the boundary, so the delimiter is '--a;b'.
  EXPECT_EQ(semi.text, "v");
}

// The parameter name 'BOUNDARY' matches whatever its case, but the value keeps its case.
TEST(ExtractMessageBodies, BoundaryCaseIsKept) {
  auto b =
      bodies_of("Content-Type: multipart/mixed; BOUNDARY=\"Abc\"\n\n--abc\nX: 1\n\nnope\n--abc--");
  // '--abc' does not match the boundary 'Abc', so no part is found and both bodies are empty.
  EXPECT_EQ(b.text, "");
  EXPECT_EQ(b.html, "");
  auto ok =
      bodies_of("Content-Type: multipart/mixed; BOUNDARY=\"Abc\"\n\n--Abc\nX: 1\n\nyes\n--Abc--");
  // '--Abc' matches exactly, so the part is found.
  EXPECT_EQ(ok.text, "yes");
}

TEST(ExtractMessageBodies, BoundaryEndsAtSemicolonAndLosesQuotesAndBlanks) {
  // The unquoted value runs up to the ';'. Then the blanks and the doubled quotes on both sides
  // are removed, which leaves b1.
  auto b = bodies_of(
      "Content-Type: multipart/mixed; boundary= \"\"b1\"\" ; charset=x\n\n--b1\nX: 1\n\nv\n--b1--");
  EXPECT_EQ(b.text, "v");
}

// A boundary of more than 70 characters (the most RFC 2046 allows) is none:
// the body is one part, delimiters and all. Quotes and blanks do not count.
TEST(ExtractMessageBodies, BoundaryOfMoreThanSeventyCharactersIsASinglePart) {
  // Each boundary repeats 'a--' cut to the given length, so dashes fall inside it at varying
  // places.
  for (const size_t length : {1, 69, 70, 71, 200}) {
    std::string boundary;
    while (boundary.size() < length) boundary += "a--";
    boundary.resize(length);
    const std::string body = "--" + boundary + "\nX: 1\n\ninner\n--" + boundary + "--";
    auto b = bodies_of("Content-Type: multipart/mixed; boundary= \"" + boundary + "\" \n\n" + body);
    // Lengths up to 70 split into parts and give 'inner'. Lengths 71 and 200 leave the whole body,
    // delimiters included, as the text.
    EXPECT_EQ(b.text, length <= 70 ? "inner" : body) << "boundary length " << length;
  }
}

TEST(ExtractMessageBodies, EmptyBoundaryIsASinglePart) {
  auto b = bodies_of("Content-Type: multipart/mixed; boundary=\"\"\n\n--\n\nraw");
  // An empty quoted boundary is no boundary, so the lone '--' line is text and the body stays as
  // written.
  EXPECT_EQ(b.text, "--\n\nraw");
}

// Only the delimiter line's own line end is dropped: an empty line after it
// means the part has no header fields (so it is text/plain), and its first
// paragraph is text, not a header block.
TEST(ExtractMessageBodies, PieceStartingWithBlankLineHasNoHeaders) {
  struct Case {
    std::string piece, text;
  };
  // Each piece sits between '--b' and '--b--', so its first line end is the delimiter line's own.
  // In '\r\n\n', the CR LF ends the delimiter and the LF is the empty line, which turns the
  // Content-Type line into text.
  const Case cases[] = {
      {"\n\nfirst paragraph\n\nsecond\n", "first paragraph\n\nsecond"},
      {"\r\n\r\nonly one\r\n", "only one"},
      {"\r\n\nContent-Type: text/html\n\n<b>x</b>\n", "Content-Type: text/html\n\n<b>x</b>"},
      {"\n\n\n\nafter blank lines\n", "after blank lines"},
      // Headers right after the delimiter line still are headers.
      {"\nContent-Type: text/html\n\n<b>x</b>\n", "x"},
      {"\r\nX-A: 1\r\n\r\nbody\r\n", "body"},
  };
  for (const Case& c : cases) {
    // The outer header uses CR LF while the pieces use LF or CR LF, so mixing line ends inside one
    // message is covered too. Leading and trailing blank lines of a part's text are trimmed.
    auto b = bodies_of("Content-Type: multipart/mixed; boundary=b\r\n\r\n--b" + c.piece + "--b--");
    EXPECT_EQ(b.text, c.text) << c.piece;
  }
}

TEST(ExtractMessageBodies, ClosingDelimiterEndsTheWalk) {
  auto b = bodies_of(
      "Content-Type: multipart/mixed; boundary=b\n\n--b\n\n\nhead: x\n\n"
      "--b--\n--b\nContent-Type: text/html\n\n<i>after close</i>\n");
  // The part without headers is text; the HTML part after the close is not read.
  EXPECT_EQ(b.text, "head: x");
  // No HTML part was read, so html falls back to the wrapped text of the first part.
  EXPECT_EQ(b.html, wrapped("head: x"));
}

TEST(ExtractMessageBodies, NoDelimiterGivesEmptyStrings) {
  // A boundary that never appears in the body gives no parts, so text and HTML are empty instead
  // of the raw body.
  auto b = bodies_of("Content-Type: multipart/mixed; boundary=zzz\n\nno parts at all");
  EXPECT_EQ(b.text, "");
  EXPECT_EQ(b.html, "");
}

TEST(ExtractMessageBodies, NestedPartsAndEncodedParts) {
  // A multipart/alternative sits inside multipart/mixed. The quoted-printable part decodes
  // '=C3=A9' as UTF-8 and joins its soft break, giving 'café noir'. The base64 part supplies the
  // HTML. The PDF after the inner close gives nothing.
  auto b = bodies_of(
      "Content-Type: multipart/mixed; boundary=outer\n\n"
      "--outer\nContent-Type: multipart/alternative; boundary=inner\n\n"
      "--inner\nContent-Type: text/plain\nContent-Transfer-Encoding: quoted-printable\n\n"
      "caf=C3=A9 =\nnoir\n"
      "--inner\nContent-Type: text/html\nContent-Transfer-Encoding: base64\n\n"
      "PHA+Y2Fmw6k8L3A+\n--inner--\n"
      "--outer\nContent-Type: application/pdf\nContent-Transfer-Encoding: base64\n\n"
      "JVBERg==\n--outer--\n");
  EXPECT_EQ(b.text, "caf\u00e9 noir");
  EXPECT_EQ(b.html, "<p>caf\u00e9</p>");
}

TEST(ExtractMessageBodies, AttachmentNeverSuppliesTheText) {
  const std::string attachment =
      "--b\nContent-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n\n"
      "ZGF0YQ==\n";
  auto first = bodies_of("Content-Type: multipart/mixed; boundary=b\n\n" + attachment +
                         "--b\nContent-Type: text/plain\n\nlater\n--b--");
  // The attachment comes first but is skipped, so the plain part 'later' supplies the text.
  EXPECT_EQ(first.text, "later");
  // An empty text part and a PDF: no text, no HTML.
  auto empty_text = bodies_of(
      "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\n\n"
      "--b\nContent-Type: application/pdf\nContent-Transfer-Encoding: "
      "base64\n\nJVBERi0xLjQ=\n--b--");
  EXPECT_EQ(empty_text.text, "");
  EXPECT_EQ(empty_text.html, "");
  // An attachment between the text part and the HTML part stops neither, so the first text and the
  // later HTML are both kept.
  auto after_text = bodies_of(
      "Content-Type: multipart/mixed; boundary=b\n\n"
      "--b\nContent-Type: text/plain\n\nfirst\n" +
      attachment + "--b\nContent-Type: text/html\n\n<i>h</i>\n--b--");
  EXPECT_EQ(after_text.text, "first");
  EXPECT_EQ(after_text.html, "<i>h</i>");
}

TEST(ExtractMessageBodies, HtmlOnlyInnerPartGivesTextAtEachLevel) {
  auto b = bodies_of(
      "Content-Type: multipart/mixed; boundary=o\n\n--o\nContent-Type: multipart/related; "
      "boundary=i\n\n--i\nContent-Type: text/html\n\n<p>deep</p>\n--i--\n--o--");
  // HTML two levels down, in multipart/related inside multipart/mixed, still reaches the top as
  // both the stripped text and the markup.
  EXPECT_EQ(b.text, "deep");
  EXPECT_EQ(b.html, "<p>deep</p>");
}

TEST(ExtractMessageBodies, NestsToAnyDepth) {
  // 3000 nested multiparts, none of them closed, must still lead the walk down to the plain part
  // at the bottom.
  const int depth = 3000;
  std::string raw = "Content-Type: multipart/mixed; boundary=b0x\n\n";
  for (int i = 0; i < depth; ++i)
    raw += "--b" + std::to_string(i) + "x\nContent-Type: multipart/mixed; boundary=b" +
           std::to_string(i + 1) + "x\n\n";
  raw += "--b" + std::to_string(depth) + "x\nContent-Type: text/plain\n\nbottom\n";
  auto b = bodies_of(raw);
  EXPECT_EQ(b.text, "bottom");
  // The bottom is plain text only, so html is its wrapped form.
  EXPECT_EQ(b.html, wrapped("bottom"));
}

// ---- encoded words and quoted-printable ---------------------------------

struct TextCase {
  const char* name;
  std::string in;
  std::string out;
};

class EncodedWordCases : public ::testing::TestWithParam<TextCase> {};
// Each case runs decode_encoded_words on a whole header value.
TEST_P(EncodedWordCases, Decode) { EXPECT_EQ(decode_encoded_words(GetParam().in), GetParam().out); }
// Bytes from adjacent words in one charset are joined before decoding, so '=C3' followed by '=9F'
// gives one character, even across B and Q. An unknown encoding letter, bad base64, or a blank
// inside base64 leaves the word as written, together with the blank before it. In Q text '_' is a
// space. Labels go through aliases such as Latin1 and CP1252, and a '*' language suffix is
// dropped. Unknown labels, or bytes invalid in their charset, are read as UTF-8 with U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Parser, EncodedWordCases,
    ::testing::Values(
        // White space between adjacent words is not text; words in one
        // charset are read as one run of bytes.
        TextCase{"space_between_words_dropped", "=?UTF-8?B?SGk=?= =?UTF-8?Q?_there?=", "Hi there"},
        TextCase{"folded_words_join",
                 "=?ISO-8859-1?Q?Caf?=\r\n =?ISO-8859-1?Q?=E9_au_lait?=", "Caf\u00e9 au lait"},
        TextCase{"tab_and_spaces_between_words_dropped", "=?UTF-8?Q?a?= \t =?UTF-8?Q?b?=", "ab"},
        TextCase{"split_character_reads_whole",
                 "=?UTF-8?Q?Stra=C3?= =?UTF-8?Q?=9Fe?=", "Stra\u00dfe"},
        TextCase{"split_character_across_b_and_q",
                 "=?utf-8?B?w6nD?= =?UTF-8?q?=A9?=", "\u00e9\u00e9"},
        TextCase{"adjacent_words_in_two_charsets",
                 "=?ISO-8859-1?Q?caf=E9?= =?UTF-8?Q?=C3=A9?=", "caf\u00e9\u00e9"},
        TextCase{"text_between_words_kept", "=?UTF-8?Q?a?= - =?UTF-8?Q?b?=", "a - b"},
        TextCase{"space_before_undecodable_word_kept",
                 "=?UTF-8?Q?a?= =?UTF-8?X?b?=", "a =?UTF-8?X?b?="},
        TextCase{"space_after_plain_text_kept", "Re: =?UTF-8?Q?a?= =?UTF-8?Q?b?= ok", "Re: ab ok"},
        TextCase{"lowercase_encodings", "=?utf-8?b?SGk=?= =?utf-8?q?_x?=", "Hi x"},
        TextCase{"unknown_encoding_as_written", "=?UTF-8?X?abc?=", "=?UTF-8?X?abc?="},
        TextCase{"bad_base64_as_written", "=?UTF-8?B?***?=", "=?UTF-8?B?***?="},
        TextCase{"base64_not_stripped_of_space", "=?UTF-8?B?SG k=?=", "=?UTF-8?B?SG k=?="},
        TextCase{"longer_encoding_as_written", "=?UTF-8?BB?SGk=?=", "=?UTF-8?BB?SGk=?="},
        TextCase{"broken_stays_as_written", "=?broken", "=?broken"},
        TextCase{"unclosed_words_as_written", "=?a?b =?c", "=?a?b =?c"},
        // The first "=?" takes the next word's markers, so it is one word with
        // the encoding "UTF-8" and stays as written.
        TextCase{"greedy_markers_as_written", "=?broken =?UTF-8?Q?ok?=", "=?broken =?UTF-8?Q?ok?="},
        TextCase{"scanning_resumes_after_the_marker", "=?=?UTF-8?Q?ok?=", "=?=?UTF-8?Q?ok?="},
        TextCase{"text_may_hold_question_marks", "=?UTF-8?Q?why?_not?=", "why? not"},
        TextCase{"latin1_word", "=?ISO-8859-1?Q?caf=E9?=", "caf\u00e9"},
        TextCase{"charset_name_case_and_alias",
                 "=?Latin1?q?caf=E9_?= =?CP1252?Q?=805?=", "caf\u00e9 \u20ac5"},
        TextCase{"koi8r_word",
                 "=?koi8-r?Q?=F0=D2=C9=D7=C5=D4?=", "\u041f\u0440\u0438\u0432\u0435\u0442"},
        TextCase{"windows1251_word",
                 "=?windows-1251?Q?=CF=F0=E8=E2=E5=F2?=", "\u041f\u0440\u0438\u0432\u0435\u0442"},
        TextCase{"shift_jis_word", "=?Shift_JIS?Q?=93=FA=96{?=", "\u65e5\u672c"},
        TextCase{"iso2022jp_word_with_escapes",
                 "=?ISO-2022-JP?B?GyRCRnxLXBsoQg==?=", "\u65e5\u672c"},
        TextCase{"gb2312_word", "=?gb2312?Q?=D6=D0=CE=C4?=", "\u4e2d\u6587"},
        TextCase{"latin2_word", "=?iso-8859-2?Q?=A3=F3d=BC?=", "\u0141\u00f3d\u017a"},
        // Labels read as mail programs read them.
        TextCase{"ks_c_5601_reads_cp949", "=?ks_c_5601-1987?Q?=C7=D1=8Cc?=", "\ud55c\ub620"},
        TextCase{"euc_kr_reads_cp949", "=?EUC-KR?Q?=8Cc?=", "\ub620"},
        TextCase{"gb2312_reads_gbk", "=?gb2312?Q?=81@=D6=D0?=", "\u4e02\u4e2d"},
        TextCase{"logical_hebrew_reads_iso_8859_8",
                 "=?iso-8859-8-i?Q?=F9=EC=E5=ED?=", "\u05e9\u05dc\u05d5\u05dd"},
        TextCase{"x_sjis_reads_shift_jis",
                 "=?x-sjis?Q?=93=FA=96{_C:=5C_=87@?=", "\u65e5\u672c C:\\ \u2460"},
        TextCase{"utf7_label", "=?unicode-1-1-utf-7?Q?caf+AOk-?=", "caf\u00e9"},
        TextCase{"hz", "=?HZ-GB-2312?Q?a~~b~{;aRi~}c?=", "a~b\u4f1a\u8baec"},
        TextCase{"hz_misused_read_as_utf8", "=?hz-gb-2312?Q?~x?=", "~x"},
        TextCase{"latin1_reads_windows_1252", "=?iso-8859-1?Q?=93hi=94?=", "\u201chi\u201d"},
        TextCase{"windows_1252_reads_every_byte",
                 "=?windows-1252?Q?=81=C3=A9?=", "\u0081\u00c3\u00a9"},
        TextCase{"utf16_byte_order_mark", "=?utf-16?B?//5hAA==?= =?UTF-16BE?B?/v8AYg==?=", "ab"},
        TextCase{"utf16_without_mark_little_endian", "=?utf-16?B?YQA=?=", "a"},
        // Converters whose output is no UTF-8 are not trusted with it.
        TextCase{"ucs4_beyond_unicode_read_as_utf8", "=?UCS-4?Q?Hi_there?=", "Hi there"},
        TextCase{"ucs4_within_unicode", "=?UCS-4?B?AAAA6Q==?=", "\u00e9"},
        TextCase{"language_suffix_ignored", "=?ISO-8859-1*fr?Q?caf=E9?=", "caf\u00e9"},
        TextCase{"unknown_charset_read_as_utf8",
                 "=?x-no-such?Q?caf=E9_=C3=A9?=", "caf\uFFFD \u00e9"},
        TextCase{"charset_name_with_converter_suffix_read_as_utf8",
                 "=?latin1//TRANSLIT?Q?caf=E9?=", "caf\uFFFD"},
        TextCase{"invalid_in_its_charset_read_as_utf8",
                 "=?shift_jis?Q?=81=C3=A9?=", "\uFFFD\u00e9"},
        TextCase{"ascii_label_reads_utf8", "=?us-ascii?Q?caf=C3=A9=FF?=", "caf\u00e9\uFFFD"},
        TextCase{"utf8_invalid_bytes_replaced", "=?UTF-8?Q?caf=E9?=", "caf\uFFFD"},
        TextCase{"text_around_words_kept_and_trimmed", "  Re: =?UTF-8?Q?caf=C3=A9?= menu ",
                 "Re: caf\u00e9 menu"},
        TextCase{"directly_adjacent_words_join", "=?UTF-8?Q?=C3?==?UTF-8?Q?=A9?=", "\u00e9"},
        TextCase{"empty_word",
                 "=?UTF-8?Q?"
                 "?=",
                 ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeQuotedPrintable, EscapesSoftBreaksAndBadEscapes) {
  struct Case {
    std::string in;
    bool word;
    std::string out;
  };
  // word selects the encoded-word rule, in which '_' means a space. Hex digits may be either case.
  // '=' before LF is a soft break even at the very end, but '=' before a lone CR or a bad escape
  // stays. For example, '==41' gives '=A': the first '=' is followed by '=' and is kept, then
  // '=41' decodes. Bytes above 0x7F pass through unchanged.
  const Case cases[] = {
      {"a=3Db=\r\nc", false, "a=bc"},
      {"=ZZ", false, "=ZZ"},
      {"a_b", true, "a b"},
      {"a_b", false, "a_b"},
      {"=3d=3D", false, "=="},
      {"x=\n", false, "x"},       // '=' LF at the very end
      {"x=", false, "x="},        // lone '=' at the end
      {"x=\r", false, "x=\r"},    // one byte after, not LF
      {"x=\ry", false, "x=\ry"},  // '=' CR without LF keeps its '='
      {"=\n=\nz", false, "z"},
      {"=4", false, "=4"},
      {"==41", false, "=A"},  // the first '=' is kept, decoding goes on
      {std::string("\xff=FF", 4), false, "\xff\xff"},
  };
  // Each failure prints its input, so the failing case can be found among the shared expectations.
  for (const auto& c : cases) EXPECT_EQ(decode_quoted_printable(c.in, c.word), c.out) << c.in;
}

// ---- addresses ----------------------------------------------------------

struct AddressCase {
  std::string in, name, address;
};

// Name and address are checked separately, so a failure shows which of the two is wrong for that
// input.
void expect_addresses(const std::vector<AddressCase>& cases) {
  for (const auto& c : cases) {
    auto a = parse_address(c.in);
    EXPECT_EQ(a.name, c.name) << c.in;
    EXPECT_EQ(a.address, c.address) << c.in;
  }
}

TEST(ParseAddress, Forms) {
  // A bare address, or an angle address without a name, is also its own name. 'a > b < c' has no
  // usable angle address and is kept whole. Outer quotes and blanks are removed. With no angle
  // address, comments become the name, joined by spaces, with nested parentheses and an escaped
  // ')' kept. An empty comment leaves the address as the name. A quoted string followed by '@' is
  // no comment, and only its leading quote is removed.
  expect_addresses({
      {"Lab North <jo>", "Lab North", "jo"},
      {"\"Lab North\" <jo>", "Lab North", "jo"},
      {"<jo>", "jo", "jo"},
      {"jo", "jo", "jo"},
      {"a > b < c", "a > b < c", "a > b < c"},
      {"  \"\"quoted\"\"  ", "quoted", "quoted"},
      {"\" spaced \" < a@b >", "spaced", "a@b"},
      {"=?UTF-8?Q?Jos=C3=A9?= <jose@x.test>", "Jos\u00e9", "jose@x.test"},
      {"\"\" <only@x.test>", "only@x.test", "only@x.test"},
      {"", "", ""},
      {"\" x\"", " x", " x"},  // no trim after trim_quotes in the bare form
      // Without an angle address a comment is the name, not part of the address.
      {"bbb@ddd.com (John X. Doe)", "John X. Doe", "bbb@ddd.com"},
      {"(Jo) jo@x.test (Sales (North))", "Jo Sales (North)", "jo@x.test"},
      {"jo@x.test (a \\) b)", "a ) b", "jo@x.test"},
      {"jo@x.test ()", "jo@x.test", "jo@x.test"},
      {"jo@x.test (=?ISO-8859-1?Q?Ren=E9?=)", "Ren\u00e9", "jo@x.test"},
      {"\"a (not a comment)\"@x.test", "a (not a comment)\"@x.test", "a (not a comment)\"@x.test"},
      // A From with a quoted comma; the name loses its quotes and escapes,
      // but a quote an encoded word decodes to stays.
      {"\"Doe, Jane\" <jane@x.test>", "Doe, Jane", "jane@x.test"},
      {"\"Jo \\\"JJ\\\" Doe\" <jj@x.test>", "Jo \"JJ\" Doe", "jj@x.test"},
      {"\"a\\\\b\" <ab@x.test>", "a\\b", "ab@x.test"},
      {"\"Jo\" Doe <jd@x.test>", "Jo Doe", "jd@x.test"},
      {"=?UTF-8?Q?a=22b?= <q@x.test>", "a\"b", "q@x.test"},
      // With an angle address comments stay as they always were.
      {"Jo <jo@x.test> (work)", "Jo", "jo@x.test"},
      // A comment in the name is white space, not part of it.
      {"Jo (the boss) Doe <jo@x.test>", "Jo Doe", "jo@x.test"},
      {"Jo(the boss)Doe <jo@x.test>", "Jo Doe", "jo@x.test"},
      {"(the boss) Jo <jo@x.test>", "Jo", "jo@x.test"},
      {"\"Jo (not a comment)\" <jo@x.test>", "Jo (not a comment)", "jo@x.test"},
      {"(Jo Doe) <jo@x.test>", "Jo Doe", "jo@x.test"},
      // The obsolete route before an address is dropped.
      {"<@relay.example:jo@example.test>", "jo@example.test", "jo@example.test"},
      {"Jo <@a.test,@b.test: jo@example.test>", "Jo", "jo@example.test"},
      {"<@nowhere>", "@nowhere", "@nowhere"},
  });
}

// Encoded words are decoded in display names and comments only; inside an
// address they stay as written, whatever they would decode to.
TEST(ParseAddress, EncodedWordsOnlyInNamesAndComments) {
  // A decoded '=40' or '=0D=0A' never enters an address: the words stay encoded there while the
  // same words in names and comments are decoded. A comment before an angle address is dropped
  // when a name is present and becomes the name when none is. Split characters across adjacent
  // words join in names too.
  expect_addresses({
      {"Bank <=?utf-8?q?security=40bank.example?=>", "Bank", "=?utf-8?q?security=40bank.example?="},
      {"<=?utf-8?q?jo=40x.test?=>", "=?utf-8?q?jo=40x.test?=", "=?utf-8?q?jo=40x.test?="},
      {"=?utf-8?q?jo=40x.test?=", "=?utf-8?q?jo=40x.test?=", "=?utf-8?q?jo=40x.test?="},
      {"=?utf-8?q?a=0D=0Ab?=@x.test", "=?utf-8?q?a=0D=0Ab?=@x.test", "=?utf-8?q?a=0D=0Ab?=@x.test"},
      {"=?utf-8?q?jo=40x.test?= (=?utf-8?q?Jos=C3=A9?=)", "Jos\u00e9", "=?utf-8?q?jo=40x.test?="},
      {"=?UTF-8?Q?Jos=C3=A9?= <=?UTF-8?Q?jose?=@x.test>", "Jos\u00e9", "=?UTF-8?Q?jose?=@x.test"},
      {"=?UTF-8?Q?Jo?= (=?UTF-8?Q?the_boss?=) <jo@x.test>", "Jo", "jo@x.test"},
      {"(=?UTF-8?Q?Jos=C3=A9?=) <jo@x.test>", "Jos\u00e9", "jo@x.test"},
      {"=?UTF-8?Q?Stra=C3?= =?UTF-8?Q?=9Fe?= <s@x.test>", "Stra\u00dfe", "s@x.test"},
  });
  // The list is split before any decoding, so the encoded '=2C' comma neither splits the first
  // word nor is decoded inside it.
  std::vector<std::string> got;
  for (const auto& a :
       parse_address_list("=?utf-8?q?a=40b.test=2C_c=40d.test?=, <=?utf-8?q?x?=@y.test>"))
    got.push_back(a.address);
  EXPECT_THAT(
      got, ::testing::ElementsAre("=?utf-8?q?a=40b.test=2C_c=40d.test?=", "=?utf-8?q?x?=@y.test"));
}

// ---- HTML helpers -------------------------------------------------------

TEST(ParseAddressList, EntriesGroupsAndComments) {
  struct Case {
    std::string in;
    std::vector<std::string> addresses;
  };
  // 'Name:' opens a group that ';' closes. An empty group gives nothing, and a group left open
  // still gives its members. Outside a group, ';' splits nothing, and neither does ':' after an
  // address. '<mailto:...>' keeps its whole content as the address. An unclosed quote or '<'
  // reaches only to the next comma, so 'Doe' and 'a < b' each become an entry of their own.
  const Case cases[] = {
      {"a@x.test, B <b@x.test>,, <>", {"a@x.test", "b@x.test"}},
      {"IETF-Announce:;", {}},
      {"undisclosed-recipients: ;", {}},
      {"Team: a@x.test, B <b@x.test>; c@x.test", {"a@x.test", "b@x.test", "c@x.test"}},
      {"a@x.test, Empty:;, Friends: f@x.test;", {"a@x.test", "f@x.test"}},
      {"Open group: a@x.test, b@x.test", {"a@x.test", "b@x.test"}},
      {"c@x.test (Doe, John), d@x.test", {"c@x.test", "d@x.test"}},
      {"\"Team: North\" <n@x.test>", {"n@x.test"}},
      {"<mailto:m@x.test>", {"mailto:m@x.test"}},
      {"x@y.test: z@w.test", {"x@y.test: z@w.test"}},
      {"a@x.test; b@x.test", {"a@x.test; b@x.test"}},  // ';' ends nothing outside a group
      // Commas in quoted strings, comments and angle addresses end nothing.
      {"\"Doe, Jane\" <jane@x.test>, bob@y.test", {"jane@x.test", "bob@y.test"}},
      {"\"Jane \\\"JJ\\\", Doe\" <jj@x.test>, k@x.test", {"jj@x.test", "k@x.test"}},
      {"\"a\\\\b, c\" <ab@x.test>, d@x.test", {"ab@x.test", "d@x.test"}},
      {"Jane (Doe, J.) <j@x.test>, k@x.test", {"j@x.test", "k@x.test"}},
      {"<@a.test,@b.test:r@x.test>, s@x.test", {"r@x.test", "s@x.test"}},
      {"Team: \"Doe, J\" <j@x.test>, k@x.test;, l@x.test", {"j@x.test", "k@x.test", "l@x.test"}},
      // An unclosed quote or '<' does not swallow the entries after it.
      {"\"Doe, Jane <jane@x.test>, bob@y.test", {"Doe", "jane@x.test", "bob@y.test"}},
      {"a < b, c@x.test", {"a < b", "c@x.test"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got;
    for (const auto& a : parse_address_list(c.in)) got.push_back(a.address);
    EXPECT_EQ(got, c.addresses) << c.in;
  }
  const auto named = parse_address_list("Team: j@x.test (Jo), K <k@x.test>;");
  ASSERT_EQ(named.size(), 2u);
  EXPECT_EQ(named[0].name, "Jo");
  EXPECT_EQ(named[1].name, "K");
  // Quoted names lose their quotes and backslash escapes but keep the comma that did not split
  // them.
  const auto quoted =
      parse_address_list("\"Doe, Jane\" <j@x.test>, \"Jo \\\"JJ\\\" Doe\" <jj@x.test>");
  ASSERT_EQ(quoted.size(), 2u);
  EXPECT_EQ(quoted[0].name, "Doe, Jane");
  EXPECT_EQ(quoted[1].name, "Jo \"JJ\" Doe");
}

// Each tag becomes one space. Runs of blanks, Unicode ones included, collapse to one space, and
// the ends are trimmed. Entities are not decoded. A bare '>' is dropped, so '1 > 0' gives '1 0'.
TEST(HtmlToText, TagsBecomeSpacesAndEntitiesStay) {
  EXPECT_EQ(html_to_text("<b>a</b>&amp;<br>b"), "a &amp; b");
  EXPECT_EQ(html_to_text("1 > 0"), "1 0");
  // Style content is not removed; it stays as text.
  EXPECT_EQ(html_to_text("<style>p{}</style>x"), "p{} x");
  EXPECT_EQ(html_to_text("  a\u00a0\u2003b\n\n c  "), "a b c");
  // An unclosed '<' swallows the rest of the input, leaving nothing.
  EXPECT_EQ(html_to_text("<unclosed a"), "");
  EXPECT_EQ(html_to_text(""), "");
  // Non-ASCII text next to tags is kept intact.
  EXPECT_EQ(html_to_text("caf\u00e9<i>!</i>"), "caf\u00e9 !");
}

// Only '&', '<' and '>' are escaped, and quotes pass through. Text that already has entities is
// escaped again, so '&lt;' becomes '&amp;lt;'.
TEST(EscapeHtmlText, EscapesOnlyAmpersandAndAngles) {
  EXPECT_EQ(escape_html_text("a<b & c>\"d'"), "a&lt;b &amp; c&gt;\"d'");
  EXPECT_EQ(escape_html_text("&lt;"), "&amp;lt;");
}

// Newlines stay as raw newlines inside the wrapper; the pre-wrap style in wrap_open shows them,
// and no <br> is added.
TEST(PlainTextToHtml, WrapsTheEscapedText) {
  EXPECT_EQ(plain_text_to_html("a<b & c"), wrapped("a&lt;b &amp; c"));
  EXPECT_EQ(plain_text_to_html("line\nbreak"), wrapped("line\nbreak"));
}

// Every leading and trailing double quote is removed and the inner ones stay, so the first case
// gives 'a"b' and three quotes alone give an empty string.
TEST(TrimQuotes, RemovesOnlyOuterQuotes) {
  EXPECT_EQ(trim_quotes("\"\"a\"b\"\"\""), "a\"b");
  EXPECT_EQ(trim_quotes("\"\"\""), "");
  // A blank outside the quotes stops the trimming, so nothing is removed.
  EXPECT_EQ(trim_quotes(" \"a\" "), " \"a\" ");
}

}  // namespace
}  // namespace pendrel::mail
