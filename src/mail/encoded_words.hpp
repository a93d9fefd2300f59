// The encoded-word walk of a header value, with the searches for '?' and
// "?=" left to the caller, so that how they are found can change while the
// walk stays one piece of code.
#pragma once

#include <string>
#include <string_view>

#include "mail/charset_decoding.hpp"
#include "mail/mime_decoding.hpp"
#include "text/base64.hpp"
#include "text/text.hpp"

namespace pendrel::mail {

// `mark.find(from)` and `close.find(from)` answer the first '?' and the first
// "?=" at or after `from` in `in`, or npos.
template <class MarkFinder, class CloseFinder>
std::string decode_encoded_words_with(std::string_view in, MarkFinder& mark, CloseFinder& close) {
  std::string out;
  out.reserve(in.size());
  size_t pos = 0;
  while (true) {
    const size_t start = in.find("=?", pos);
    if (start == std::string_view::npos) {
      out.append(in.substr(pos));
      break;
    }
    out.append(in.substr(pos, start - pos));
    const size_t inner = start + 2;
    const size_t q1 = mark.find(inner);
    const size_t q2 = q1 == std::string_view::npos ? q1 : mark.find(q1 + 1);
    const size_t end = q2 == std::string_view::npos ? q2 : close.find(q2 + 1);
    if (end == std::string_view::npos) {
      out += "=?";
      pos = inner;
      continue;
    }
    const std::string_view word = in.substr(start, end + 2 - start);
    const std::string encoding = text::ascii_upper(in.substr(q1 + 1, q2 - q1 - 1));
    const std::string_view payload = in.substr(q2 + 1, end - q2 - 1);
    const std::string_view charset = in.substr(inner, q1 - inner);
    if (encoding == "B") {
      if (auto bytes = text::decode_base64(payload))
        out += decode_charset(*bytes, charset);
      else
        out.append(word);
    } else if (encoding == "Q") {
      out += decode_charset(decode_quoted_printable(payload, true), charset);
    } else {
      out.append(word);
    }
    pos = end + 2;
  }
  return std::string(text::trim(out));
}

}  // namespace pendrel::mail
