// The encoded-word walk of a header value, with the searches for '?' and
// "?=" left to the caller, so that how they are found can change while the
// walk stays one piece of code.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "mail/charset_decoding.hpp"
#include "mail/mime_decoding.hpp"
#include "text/base64.hpp"
#include "text/text.hpp"

namespace pendrel::mail {

// Whether two charset labels are the same, in any letter case and without
// their RFC 2231 language suffixes.
inline bool same_charset(std::string_view a, std::string_view b) {
  a = a.substr(0, a.find('*'));
  b = b.substr(0, b.find('*'));
  return text::ascii_iequals(a, b);
}

// Only linear white space (spaces, tabs and the line ends of folding)
// separates adjacent encoded words; nothing at all counts too.
inline bool only_linear_white_space(std::string_view s) {
  for (const char c : s)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

// `mark.find(from)` and `close.find(from)` answer the first '?' and the first
// "?=" at or after `from` in `in`, or npos.
//
// White space between two adjacent encoded words is not text, and the bytes
// of adjacent words in one charset are read together, so that a character
// a sender split across two words reads whole.
template <class MarkFinder, class CloseFinder>
std::string decode_encoded_words_with(std::string_view in, MarkFinder& mark, CloseFinder& close) {
  std::string out;
  out.reserve(in.size());
  // The bytes of the last words read, all in `pending_charset`; present
  // exactly when the last thing read was a decoded word.
  std::string pending;
  std::string_view pending_charset;
  bool have_pending = false;
  const auto flush = [&] {
    if (!have_pending) return;
    out += decode_charset(pending, pending_charset);
    pending.clear();
    have_pending = false;
  };
  size_t pos = 0;
  while (true) {
    const size_t start = in.find("=?", pos);
    if (start == std::string_view::npos) {
      flush();
      out.append(in.substr(pos));
      break;
    }
    const std::string_view before = in.substr(pos, start - pos);
    const size_t inner = start + 2;
    const size_t q1 = mark.find(inner);
    const size_t q2 = q1 == std::string_view::npos ? q1 : mark.find(q1 + 1);
    const size_t end = q2 == std::string_view::npos ? q2 : close.find(q2 + 1);
    if (end == std::string_view::npos) {
      flush();
      out.append(before);
      out += "=?";
      pos = inner;
      continue;
    }
    const std::string_view word = in.substr(start, end + 2 - start);
    const std::string encoding = text::ascii_upper(in.substr(q1 + 1, q2 - q1 - 1));
    const std::string_view payload = in.substr(q2 + 1, end - q2 - 1);
    const std::string_view charset = in.substr(inner, q1 - inner);
    std::optional<std::string> bytes;
    if (encoding == "B")
      bytes = text::decode_base64(payload);
    else if (encoding == "Q")
      bytes = decode_quoted_printable(payload, true);
    pos = end + 2;
    if (!bytes) {
      // Not decodable: text as written.
      flush();
      out.append(before);
      out.append(word);
      continue;
    }
    if (!(have_pending && only_linear_white_space(before))) {
      flush();
      out.append(before);
    }
    if (have_pending && !same_charset(pending_charset, charset)) flush();
    pending += *bytes;
    pending_charset = charset;
    have_pending = true;
  }
  return std::string(text::trim(out));
}

}  // namespace pendrel::mail
