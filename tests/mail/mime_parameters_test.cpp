// Parameters of structured header values, in the plain and the RFC 2231
// forms, and the boundaries and charsets the parser takes from them.
#include "mail/mime_parameters.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "mail/message_parser.hpp"

namespace pendrel::mail {
namespace {

// One row: plain and extended hold what find_mime_parameter should return for the name=value form
// and the name*= form. An empty optional means that form is absent.
struct ParameterCase {
  const char* name;
  std::string value;
  std::string parameter;
  std::optional<std::string> plain;
  std::optional<std::string> extended;
};

class ParameterCases : public ::testing::TestWithParam<ParameterCase> {};

TEST_P(ParameterCases, ReadTheForms) {
  const auto& c = GetParam();
  const MimeParameter p = find_mime_parameter(c.value, c.parameter);
  EXPECT_EQ(p.plain, c.plain);
  EXPECT_EQ(p.extended, c.extended);
}

// Names must match whole and match in any case, and the leading type is never a parameter.
// Extended values are percent-decoded from their declared charset into UTF-8, and a bad escape
// stays literal. Sections join by number, not by the order they are written in. They take the
// first section's charset, stop at a gap, and need section 0.
INSTANTIATE_TEST_SUITE_P(
    Parameters, ParameterCases,
    ::testing::Values(
        ParameterCase{"plain_token", "text/plain; charset=ISO-8859-1", "charset", "ISO-8859-1", {}},
        ParameterCase{"name_in_any_case_and_blanks", "text/plain ;\r\n\tCharSet = utf-8 ", "charset",
                      "utf-8", {}},
        ParameterCase{"quoted_with_semicolon_and_escapes",
                      "attachment; filename=\"a;b \\\"c\\\".txt\"; size=3", "filename",
                      "a;b \"c\".txt", {}},
        ParameterCase{"other_names_do_not_match", "text/plain; xcharset=a; charsets=b", "charset",
                      {}, {}},
        ParameterCase{"type_is_not_a_parameter", "charset=x", "charset", {}, {}},
        ParameterCase{"extended_with_charset_and_language",
                      "attachment; filename*=UTF-8'en'caf%C3%A9%20menu.txt", "filename", {},
                      "caf\u00e9 menu.txt"},
        ParameterCase{"extended_in_a_declared_charset", "attachment; name*=iso-8859-1''caf%E9",
                      "name", {}, "caf\u00e9"},
        ParameterCase{"extended_without_quotes_is_all_text", "a/b; name*=100%25", "name", {},
                      "100%"},
        ParameterCase{"bad_percent_escape_stays", "a/b; name*=''50%2x%", "name", {}, "50%2x%"},
        ParameterCase{"sections_joined_in_order",
                      "multipart/mixed; boundary*1=\"--part-2\"; boundary*0=\"=_outer\"", "boundary",
                      {}, "=_outer--part-2"},
        ParameterCase{"encoded_sections_use_the_first_charset",
                      "attachment; filename*0*=utf-8''%E6%97%A5; filename*1*=%E6%9C%AC; "
                      "filename*2=\".txt\"",
                      "filename", {}, "\u65e5\u672c.txt"},
        ParameterCase{"sections_stop_at_a_gap", "a/b; name*0=x; name*2=z", "name", {}, "x"},
        ParameterCase{"sections_need_section_zero", "a/b; name*1=x; name*2=z", "name", {}, {}},
        ParameterCase{"both_forms_kept_apart", "a/b; name=\"plain.txt\"; name*=''ext.txt", "name",
                      "plain.txt", "ext.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

// Sends a raw message through header parsing and body extraction, which is the path that reads
// boundary and charset from Content-Type.
MessageBodies bodies_of(std::string_view raw) {
  auto parsed = parse_message_headers(raw);
  return extract_message_bodies(parsed.headers, parsed.body);
}

// Each type spells the same boundary =_b1 in a different form. It appears unquoted, with %3D for
// '=', split over folded sections with one encoded, and with the parameter name in upper or mixed
// case. Any form that failed would leave b.text different from "inner".
TEST(ExtendedParameters, BoundaryInEveryRfc2231Form) {
  for (const std::string type :
       {"multipart/mixed; boundary*=''=_b1", "multipart/mixed; boundary*=us-ascii'en'%3D_b1",
        "multipart/mixed;\n boundary*0=\"=_\";\n boundary*1*=b1",
        "multipart/mixed; BOUNDARY*0*=%3D; Boundary*1=_b1"}) {
    auto b = bodies_of("Content-Type: " + type +
                       "\n\n--=_b1\nContent-Type: text/plain\n\ninner\n--=_b1--\n");
    EXPECT_EQ(b.text, "inner") << type;
  }
}

// A plain "boundary=" wins over the extended forms, as it always decided alone.
TEST(ExtendedParameters, PlainBoundaryComesFirst) {
  auto b = bodies_of(
      "Content-Type: multipart/mixed; boundary*=''other; boundary=real\n\n"
      "--real\nContent-Type: text/plain\n\nfrom real\n--real--\n");
  EXPECT_EQ(b.text, "from real");
}

// charset*0 and charset*1 join to iso-8859-1, so the body byte E9 is read in that charset and
// comes out as UTF-8 é.
TEST(ExtendedParameters, CharsetOfATextPartInSections) {
  auto b = bodies_of(
      "Content-Type: text/plain; charset*0=iso-8859; charset*1=-1\n\ncaf\xe9");
  EXPECT_EQ(b.text, "caf\u00e9");
}

}  // namespace
}  // namespace pendrel::mail
