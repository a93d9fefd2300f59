// Small text helpers shared by every module: Unicode white-space trimming,
// lossy UTF-8 decoding, ASCII case folding and the operating system's error text.
#pragma once

#include <string>
#include <string_view>

namespace pendrel::text {

// True for the code points of the Unicode White_Space property.
bool is_unicode_white_space(char32_t cp);

// Removes leading and trailing White_Space characters. Invalid UTF-8 bytes are
// never white space and are kept as they are.
std::string_view trim(std::string_view s);
std::string_view trim_start(std::string_view s);
std::string_view trim_end(std::string_view s);

// True when the text is empty after trimming.
bool is_blank(std::string_view s);

// Decodes bytes as UTF-8, replacing each maximal invalid subpart with U+FFFD.
std::string lossy_utf8(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not valid (it
// follows the Unicode table of well-formed byte sequences); its code point
// goes to `out` when given.
size_t valid_sequence_length(std::string_view s, size_t i, char32_t* out = nullptr);

std::string ascii_lower(std::string_view s);
std::string ascii_upper(std::string_view s);
bool ascii_iequals(std::string_view a, std::string_view b);
bool ascii_icontains(std::string_view haystack, std::string_view needle);

// "{message} (os error {n})" for an errno value, as every failure of a child
// start or file operation is reported.
std::string os_error_text(int err);

// The value of one hexadecimal digit (either case), or -1 for any other character.
constexpr int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace pendrel::text
