// Decoding of quoted-printable bytes and of encoded words in header values.
#pragma once

#include <string>
#include <string_view>

namespace pendrel::mail {

// Soft line breaks dropped, "=XX" escapes decoded, a bad escape keeps its
// '='; in encoded-word mode '_' stands for a space.
std::string decode_quoted_printable(std::string_view bytes, bool encoded_word);

// Replaces each well-formed "=?charset?B|Q?text?=" word by its decoded text
// (read in the word's charset), leaves malformed words as written and
// trims the result. White space between adjacent words is dropped, and
// adjacent words in one charset are read as one run of bytes.
std::string decode_encoded_words(std::string_view value);

}  // namespace pendrel::mail
