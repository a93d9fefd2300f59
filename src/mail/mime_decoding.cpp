#include "mail/mime_decoding.hpp"

#include "mail/encoded_words.hpp"
#include "mail/forward_finder.hpp"
#include "text/base64.hpp"
#include "text/text.hpp"

namespace pendrel::mail {
namespace {

using text::hex_value;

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
  // Every "=?" looks ahead for its '?', '?' and "?="; searches that start
  // from ever later positions reuse the last answer, so a value of many
  // unterminated words is read once rather than once per word.
  ForwardFinder mark(in, "?"), close(in, "?=");
  return decode_encoded_words_with(in, mark, close);
}

}  // namespace pendrel::mail
