// Base64 in the standard alphabet, canonical form only: whole groups of four,
// padding only at the very end, and no stray bits in the last character.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pendrel::text {

// The decoded bytes, or nullopt for any input that is not canonical base64
// (white space included). The empty input decodes to no bytes.
std::optional<std::string> decode_base64(std::string_view in);

// Canonical base64 of the bytes, padded, without line breaks.
std::string encode_base64(std::string_view bytes);

}  // namespace pendrel::text
