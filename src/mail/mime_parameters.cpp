#include "mail/mime_parameters.hpp"

#include <vector>

#include "mail/charset_decoding.hpp"
#include "text/text.hpp"

namespace pendrel::mail {
namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

struct Section {
  size_t index;
  bool encoded;  // written with a trailing '*': percent escapes, and a charset in section 0
  std::string text;
};

// "%XX" escapes decoded; a '%' without two hexadecimal digits stays.
void append_percent_decoded(std::string& out, std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      const int hi = text::hex_value(s[i + 1]), lo = text::hex_value(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>((hi << 4) | lo);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
}

// An encoded value's charset and the text after "charset'language'"; a
// value without both quotes is all text.
std::string_view split_charset(std::string_view s, std::string_view& charset) {
  const size_t q1 = s.find('\'');
  const size_t q2 = q1 == std::string_view::npos ? q1 : s.find('\'', q1 + 1);
  if (q2 == std::string_view::npos) return s;
  charset = s.substr(0, q1);
  return s.substr(q2 + 1);
}

// Sections 0, 1, ... joined up to the first missing one, then read in the
// charset of an encoded section 0.
std::optional<std::string> join_sections(const std::vector<Section>& sections) {
  // Only indices below the count can be part of an unbroken run from 0.
  std::vector<const Section*> at(sections.size(), nullptr);
  for (const Section& s : sections)
    if (s.index < at.size() && !at[s.index]) at[s.index] = &s;
  if (at.empty() || !at[0]) return std::nullopt;
  std::string bytes;
  std::string_view charset;
  for (size_t i = 0; i < at.size() && at[i]; ++i) {
    std::string_view t = at[i]->text;
    if (!at[i]->encoded) {
      bytes.append(t);
      continue;
    }
    if (i == 0) t = split_charset(t, charset);
    append_percent_decoded(bytes, t);
  }
  return decode_charset(bytes, charset);
}

}  // namespace

MimeParameter find_mime_parameter(std::string_view value, std::string_view name) {
  MimeParameter out;
  std::vector<Section> sections;
  const size_t n = value.size();
  size_t pos = value.find(';');
  if (pos == std::string_view::npos) return out;
  while (pos < n) {
    while (pos < n && (blank(value[pos]) || value[pos] == ';')) ++pos;
    const size_t attr_start = pos;
    while (pos < n && value[pos] != '=' && value[pos] != ';') ++pos;
    if (pos >= n || value[pos] == ';') continue;  // a word without '=' names nothing
    const std::string attr = text::ascii_lower(text::trim(value.substr(attr_start, pos - attr_start)));
    ++pos;
    while (pos < n && blank(value[pos])) ++pos;
    std::string v;
    if (pos < n && value[pos] == '"') {
      for (++pos; pos < n && value[pos] != '"'; ++pos) {
        if (value[pos] == '\\' && pos + 1 < n) ++pos;
        v += value[pos];
      }
      // Anything between the closing quote and the next ';' is ignored.
      while (pos < n && value[pos] != ';') ++pos;
    } else {
      const size_t start = pos;
      while (pos < n && value[pos] != ';') ++pos;
      v.assign(text::trim(value.substr(start, pos - start)));
    }
    if (!attr.starts_with(name)) continue;
    std::string_view rest = std::string_view(attr).substr(name.size());
    if (rest.empty()) {
      if (!out.plain) out.plain = std::move(v);
    } else if (rest == "*") {
      if (!out.extended) {
        std::string_view charset;
        std::string bytes;
        append_percent_decoded(bytes, split_charset(v, charset));
        out.extended = decode_charset(bytes, charset);
      }
    } else if (rest[0] == '*') {
      rest.remove_prefix(1);
      const bool encoded = rest.ends_with('*');
      if (encoded) rest.remove_suffix(1);
      // Section numbers are short digit strings; anything else is another name.
      if (rest.empty() || rest.size() > 6) continue;
      size_t index = 0;
      bool digits = true;
      for (const char c : rest) {
        digits = digits && c >= '0' && c <= '9';
        index = index * 10 + static_cast<size_t>(c - '0');
      }
      if (digits) sections.push_back({index, encoded, std::move(v)});
    }
  }
  if (!out.extended && !sections.empty()) out.extended = join_sections(sections);
  return out;
}

}  // namespace pendrel::mail
