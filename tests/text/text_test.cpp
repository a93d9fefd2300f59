// Unicode trimming and lossy UTF-8 decoding, the two text rules every module
// relies on.
#include <gtest/gtest.h>

#include "text/text.hpp"

namespace t = pendrel::text;

TEST(Trim, RemovesUnicodeWhiteSpaceOnly) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"  a b  ", "a b"},
      {"\t\r\n\v\fx\x0b", "x"},
      {"\xc2\xa0x\xe3\x80\x80", "x"},                    // NBSP, ideographic space
      {"\xe2\x80\x8b" "x", "\xe2\x80\x8b" "x"},          // zero-width space is not White_Space
      {"\xe2\x80\xa8x\xe2\x80\xa9\xc2\x85", "x"},        // line/paragraph separators, NEL
      {"\xff x \xff", "\xff x \xff"},                    // invalid bytes are kept
      {"   ", ""},
      {"", ""},
  };
  for (auto& c : cases) EXPECT_EQ(t::trim(c.in), c.out) << c.in;
  EXPECT_TRUE(t::is_blank(" \xe2\x80\x83 "));
  EXPECT_FALSE(t::is_blank(" . "));
}

TEST(LossyUtf8, ReplacesEachMaximalInvalidSubpart) {
  const std::string r = "\xef\xbf\xbd";
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"a\xffz", "a" + r + "z"},
      {"\xe2\x82", r},                     // truncated three-byte sequence: one replacement
      {"\xe2\x82z", r + "z"},
      {"\xf0\x9f\x98", r},                 // truncated four-byte sequence
      {"\xc0\xaf", r + r},                 // overlong: each byte invalid on its own
      {"\xed\xa0\x80", r + r + r},         // surrogate
      {"\xf4\x90\x80\x80", r + r + r + r}, // above U+10FFFF
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
  };
  for (auto& c : cases) EXPECT_EQ(t::lossy_utf8(c.in), c.out);
  EXPECT_FALSE(t::is_valid_utf8("\xe2\x82"));
  EXPECT_TRUE(t::is_valid_utf8("\xe2\x82\xac"));
}

TEST(OsErrorText, NamesMessageAndNumber) {
  EXPECT_EQ(t::os_error_text(2), "No such file or directory (os error 2)");
}
