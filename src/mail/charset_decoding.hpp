// Reading text in the charset a message declares for it.
#pragma once

#include <string>
#include <string_view>

namespace pendrel::mail {

// The bytes read in `charset` (any name or alias the C library's converter
// knows, in any letter case; an RFC 2231 language suffix such as "*en" is
// ignored) and written as UTF-8. A missing or ASCII charset, one the
// converter does not know, or bytes that are invalid in it give the bytes
// read as lossy UTF-8: 8-bit bytes under an ASCII label are almost always
// UTF-8.
std::string decode_charset(std::string_view bytes, std::string_view charset);

}  // namespace pendrel::mail
