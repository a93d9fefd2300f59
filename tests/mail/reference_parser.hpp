// The parser's earlier multipart walk and encoded-word searches, kept as the
// reference the linear-time versions must agree with byte for byte. Each
// nesting level searches the rest of its body for its own delimiter and each
// "=?" searches to the end of the value, so both take quadratic time on
// hostile input: use them on small inputs only.
#pragma once

#include <string>
#include <string_view>

#include "mail/message_parser.hpp"

namespace pendrel::mail::reference {

MessageBodies extract_message_bodies(const HeaderMap& headers, std::string_view body);

std::string decode_encoded_words(std::string_view value);

}  // namespace pendrel::mail::reference
