#include "mail/mime_decoding.hpp"

#include "text/base64.hpp"
#include "text/text.hpp"

namespace pendrel::mail {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string decode_quoted_printable(std::string_view in, bool encoded_word) {
  std::string out;
  out.reserve(in.size());
  const size_t n = in.size();
  size_t i = 0;
  while (i < n) {
    const char c = in[i];
    if (c == '=') {
      const size_t after = n - i - 1;
      if (after >= 2) {
        if (in[i + 1] == '\n') {
          i += 2;
          continue;
        }
        if (in[i + 1] == '\r' && in[i + 2] == '\n') {
          i += 3;
          continue;
        }
        const int hi = hex_value(in[i + 1]), lo = hex_value(in[i + 2]);
        if (hi >= 0 && lo >= 0) {
          out += static_cast<char>((hi << 4) | lo);
          i += 3;
          continue;
        }
      } else if (after == 1 && in[i + 1] == '\n') {
        i += 2;
        continue;
      }
      out += '=';
      ++i;
      continue;
    }
    out += (encoded_word && c == '_') ? ' ' : c;
    ++i;
  }
  return out;
}

std::string decode_encoded_words(std::string_view in) {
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
    const size_t q1 = in.find('?', inner);
    const size_t q2 = q1 == std::string_view::npos ? q1 : in.find('?', q1 + 1);
    const size_t end = q2 == std::string_view::npos ? q2 : in.find("?=", q2 + 1);
    if (end == std::string_view::npos) {
      out += "=?";
      pos = inner;
      continue;
    }
    const std::string_view word = in.substr(start, end + 2 - start);
    const std::string encoding = text::ascii_upper(in.substr(q1 + 1, q2 - q1 - 1));
    const std::string_view payload = in.substr(q2 + 1, end - q2 - 1);
    if (encoding == "B") {
      if (auto bytes = text::decode_base64(payload))
        out += text::lossy_utf8(*bytes);
      else
        out.append(word);
    } else if (encoding == "Q") {
      out += text::lossy_utf8(decode_quoted_printable(payload, true));
    } else {
      out.append(word);
    }
    pos = end + 2;
  }
  return std::string(text::trim(out));
}

}  // namespace pendrel::mail
