// Reading text in the charset a message declares for it.
#pragma once

#include <string>
#include <string_view>

namespace pendrel::mail {

// The bytes read in `charset` and written as UTF-8. Labels are read as mail
// programs read them (see charset_labels.hpp); any other name or alias the
// C library's converter knows works too, in any letter case, and an RFC 2231
// language suffix such as "*en" is ignored. A missing or ASCII charset, one
// nothing knows, bytes that are invalid in it, or a conversion that does not
// give valid UTF-8 give the bytes read as lossy UTF-8: 8-bit bytes under an
// ASCII label are almost always UTF-8. The result is always valid UTF-8.
std::string decode_charset(std::string_view bytes, std::string_view charset);

}  // namespace pendrel::mail
