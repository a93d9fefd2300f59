#include "mail/mime_encoding.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "text/base64.hpp"
#include "text/text.hpp"

namespace pendrel::mail {
namespace {

constexpr std::string_view kCrlf = "\r\n";
constexpr char kHex[] = "0123456789ABCDEF";

// 45 bytes are 60 base64 characters, a word of 72: the most that fits the 75
// characters a word may have. A display name up to that size goes out as one
// word, since some readers wrongly keep the blank between two encoded words
// of a name.
constexpr size_t kNameWordBytes = 45;
// The longest blank-led word a subject written as it stands may hold: it
// still fits on a line after "Subject: ". A quoted display name may hold
// longer ones (a line can be long, only not over 998 octets): encoded, a long
// name would be cut into several words.
constexpr size_t kMaxPlainSegment = 60;
constexpr size_t kMaxQuotedSegment = 900;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_utf8_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Printable ASCII and blanks only, nothing a reader would decode as an
// encoded word, and no run of blanks plus word too long to be folded onto a
// line of its own.
bool readable_as_is(std::string_view s, size_t max_segment) {
  if (s.find("=?") != std::string_view::npos) return false;
  size_t segment = 0;
  bool in_word = false;
  for (char c : s) {
    if (is_blank(c)) {
      if (in_word) segment = 0;
      in_word = false;
    } else if (c < 0x21 || c > 0x7e) {
      return false;
    } else {
      in_word = true;
    }
    if (++segment > max_segment) return false;
  }
  return true;
}

std::string quoted_string(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

std::string unquoted(std::string_view s) {
  std::string out;
  for (size_t i = 1; i + 1 < s.size(); ++i) {
    if (s[i] == '\\' && i + 2 < s.size()) ++i;
    out += s[i];
  }
  return out;
}

}  // namespace

std::string encode_quoted_printable(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8 + 16);
  size_t column = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += kCrlf;
      column = 0;
      continue;
    }
    const bool line_end = i + 1 == text.size() || text[i + 1] == '\r' || text[i + 1] == '\n';
    // A blank before a line end would be dropped by transports and readers.
    const bool literal = (c >= 0x21 && c <= 0x7e && c != '=') || (is_blank(c) && !line_end);
    const size_t width = literal ? 1 : 3;
    // A soft break needs a column for its "="; the line's last character may
    // take that column itself.
    if (column + width > (line_end ? kMaxBodyLine : kMaxBodyLine - 1)) {
      out += '=';
      out += kCrlf;
      column = 0;
    }
    if (literal) {
      out += c;
    } else {
      const auto b = static_cast<unsigned char>(c);
      out += '=';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
    column += width;
  }
  return out;
}

std::string encode_words(std::string_view text, size_t word_bytes) {
  std::string out;
  if (text.empty()) return out;
  size_t pos = 0;
  do {
    size_t end = std::min(text.size(), pos + word_bytes);
    // Back off to the start of a character; a run of stray continuation
    // bytes longer than a word is cut where it stands.
    size_t cut = end;
    while (cut < text.size() && cut > pos && is_utf8_continuation(text[cut])) --cut;
    if (cut > pos) end = cut;
    if (!out.empty()) out += ' ';
    out += "=?UTF-8?B?";
    out += text::encode_base64(text.substr(pos, end - pos));
    out += "?=";
    pos = end;
  } while (pos < text.size());
  return out;
}

std::string without_line_breaks(std::string_view value) {
  std::string out(value);
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

std::string unstructured_value(std::string_view text) {
  const std::string value = without_line_breaks(text);
  // Readers drop the blanks that lead an unstructured value.
  if (value.empty() || (readable_as_is(value, kMaxPlainSegment) && !is_blank(value.front())))
    return value;
  return encode_words(value);
}

Mailbox parse_mailbox(std::string_view written) {
  const std::string_view s = text::trim(written);
  // An entry holding a line break is no mailbox: kept whole as the address, it
  // is refused for the envelope rather than cut down to something that passes.
  const bool broken = s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
  if (!broken && !s.empty() && s.back() == '>') {
    const size_t lt = s.rfind('<');
    if (lt != std::string_view::npos) {
      Mailbox m;
      m.address = std::string(text::trim(s.substr(lt + 1, s.size() - lt - 2)));
      const std::string_view name = text::trim(s.substr(0, lt));
      if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        m.name = unquoted(name);
      else
        m.name = std::string(name);
      return m;
    }
  }
  return {"", std::string(s)};
}

std::string display_name_phrase(std::string_view name) {
  const std::string value = without_line_breaks(name);
  std::string quoted = quoted_string(value);
  if (readable_as_is(quoted, kMaxQuotedSegment)) return quoted;
  if (value.size() <= kNameWordBytes) return encode_words(value, kNameWordBytes);

  // Longer, the name's plain words stay quoted strings between the encoded
  // runs, so that two encoded words meet only inside a run too long for one.
  struct Run {
    char separator;  // the blank of the name before the run
    std::string text;
    bool plain;
  };
  std::vector<Run> runs;
  size_t pos = 0;
  while (pos < value.size()) {
    size_t word = pos;
    while (word < value.size() && is_blank(value[word])) ++word;
    const std::string blanks = value.substr(pos, word - pos);
    if (word == value.size()) {
      runs.back().text += blanks;  // not empty: the name is longer than blanks alone
      break;
    }
    size_t end = word;
    while (end < value.size() && !is_blank(value[end])) ++end;
    const std::string text = value.substr(word, end - word);
    const bool plain = readable_as_is(quoted_string(text), kMaxQuotedSegment);
    if (runs.empty()) {
      runs.push_back({' ', blanks + text, plain});
    } else if (runs.back().plain == plain) {
      runs.back().text += blanks + text;
    } else {
      runs.back().text += blanks.substr(0, blanks.size() - 1);
      runs.push_back({blanks.back(), text, plain});
    }
    pos = end;
  }
  std::string out;
  for (const Run& run : runs) {
    if (!out.empty()) out += run.separator;
    out += run.plain ? quoted_string(run.text)
                     : encode_words(run.text, run.text.size() <= kNameWordBytes ? kNameWordBytes
                                                                                : kWordBytes);
  }
  return out;
}

std::string mailbox_text(const Mailbox& mailbox) {
  if (mailbox.name.empty()) return mailbox.address;
  return display_name_phrase(mailbox.name) + " <" + mailbox.address + ">";
}

std::string header_line(std::string_view name, std::string_view value) {
  const std::string v = without_line_breaks(value);
  std::string out;
  out.reserve(name.size() + v.size() + 8);
  out += name;
  out += ": ";
  size_t column = out.size();
  size_t pos = 0;
  while (pos < v.size()) {
    // One segment: the blanks before a word, then the word.
    size_t word = pos;
    while (word < v.size() && is_blank(v[word])) ++word;
    size_t end = word;
    while (end < v.size() && !is_blank(v[end])) ++end;
    const size_t width = end - pos;
    // Fold before the segment's blanks, never before blanks that end the
    // value (a continuation line of blanks alone is not allowed).
    if (pos > 0 && word < end && column + width > kMaxHeaderLine) {
      out += kCrlf;
      column = 0;
    } else if (pos == 0 && column + width > kMaxHeaderLine && width < kMaxHeaderLine &&
               v.compare(0, 2, "=?") == 0) {
      // A line that holds an encoded word may not be longer: a first word that
      // fits a line of its own goes there, the blank after the colon becoming
      // the fold. Other values stay beside their name, where some readers
      // would otherwise keep the fold's blank (a Message-ID, for one).
      out.back() = '\r';
      out += "\n ";
      column = 1;
    }
    out.append(v, pos, width);
    column += width;
    pos = end;
  }
  out += kCrlf;
  return out;
}

std::string rfc5322_date(uint64_t seconds) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const auto t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (!localtime_r(&t, &tm)) gmtime_r(&t, &tm);
  long offset_minutes = tm.tm_gmtoff / 60;
  const char sign = offset_minutes < 0 ? '-' : '+';
  if (offset_minutes < 0) offset_minutes = -offset_minutes;
  // Names in English whatever the locale: the form is fixed by the standard.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s, %d %s %04d %02d:%02d:%02d %c%02ld%02ld", kDays[tm.tm_wday],
                tm.tm_mday, kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec,
                sign, offset_minutes / 60, offset_minutes % 60);
  return buf;
}

}  // namespace pendrel::mail
