#include "mail/charset_decoding.hpp"

#include <errno.h>
#include <iconv.h>

#include <array>
#include <optional>

#include "mail/charset_labels.hpp"
#include "text/text.hpp"

namespace pendrel::mail {
namespace {

const iconv_t no_converter = reinterpret_cast<iconv_t>(-1);

// A name the converter is asked for keeps to letters, digits and a few
// marks: the converter gives '/' and ',' meanings of its own.
bool fits_converter(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '.' || c == ':' || c == '+';
    if (!ok) return false;
  }
  return true;
}

// Converters opened on this thread, by charset name, a name the converter
// does not know included: a sync reads many messages in a few charsets, and
// opening a converter costs far more than reading a short header word. A
// converter holds state, so each thread keeps its own; the oldest entry
// makes room when the table is full.
class ConverterCache {
 public:
  ~ConverterCache() {
    for (Entry& e : entries_)
      if (e.converter != no_converter) iconv_close(e.converter);
  }
  iconv_t get(std::string_view name) {
    for (Entry& e : entries_)
      if (e.used && e.name == name) return e.converter;
    Entry& e = entries_[next_];
    next_ = (next_ + 1) % entries_.size();
    if (e.used && e.converter != no_converter) iconv_close(e.converter);
    e.used = true;
    e.name.assign(name);
    e.converter = iconv_open("UTF-8", e.name.c_str());
    return e.converter;
  }

 private:
  struct Entry {
    bool used = false;
    std::string name;
    iconv_t converter = no_converter;
  };
  std::array<Entry, 16> entries_;
  size_t next_ = 0;
};

// The whole input converted, or nullopt at the first byte sequence that is
// invalid or cut short in the charset.
std::optional<std::string> convert(iconv_t cd, std::string_view bytes) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  std::string out;
  out.resize(bytes.size() * 2 + 16);
  char* in = const_cast<char*>(bytes.data());
  size_t in_left = bytes.size();
  size_t done = 0;
  bool flushing = false;
  while (true) {
    char* dst = out.data() + done;
    size_t out_left = out.size() - done;
    // With no input left, a last call writes what a stateful charset still
    // owes (a shift back to its initial state).
    const size_t r = flushing ? iconv(cd, nullptr, nullptr, &dst, &out_left)
                              : iconv(cd, &in, &in_left, &dst, &out_left);
    done = out.size() - out_left;
    if (r != static_cast<size_t>(-1)) {
      if (flushing) break;
      flushing = true;
      continue;
    }
    if (errno != E2BIG) return std::nullopt;
    out.resize(out.size() * 2);
  }
  out.resize(done);
  return out;
}

// The converter's reading of the bytes, or nullopt when it has no such
// converter, the bytes are invalid in the charset, or what it gives is not
// valid UTF-8 (the UCS-4 family writes values past U+10FFFF as UTF-8-like
// sequences).
std::optional<std::string> convert_with(std::string_view name, std::string_view bytes) {
  if (!fits_converter(name)) return std::nullopt;
  thread_local ConverterCache cache;
  const iconv_t cd = cache.get(name);
  if (cd == no_converter) return std::nullopt;
  std::optional<std::string> out = convert(cd, bytes);
  if (out && !text::is_valid_utf8(*out)) return std::nullopt;
  return out;
}

// 0x80 to 0x9F in windows-1252; the five bytes it leaves open stand for
// the C1 controls of the same value, as the WHATWG index has them.
constexpr char16_t windows_1252_high[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string decode_windows_1252(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out += ch;
      continue;
    }
    const char32_t cp = b < 0xA0 ? windows_1252_high[b - 0x80] : b;
    if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
    } else {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// HZ (RFC 1843): ASCII, with "~{" ... "~}" around GB 2312 characters
// written as pairs of 7-bit bytes; "~~" is a tilde and "~" before a line
// end joins the lines. Rewritten as EUC-CN (the same pairs with the high
// bit set) for the converter. A line end inside GB text ends it, as the
// lines of HZ text are meant to; any other misuse fails.
std::optional<std::string> decode_hz(std::string_view bytes) {
  std::string euc;
  euc.reserve(bytes.size());
  bool gb = false;
  const size_t n = bytes.size();
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x80) return std::nullopt;
    if (c == '~') {
      if (i + 1 >= n) return std::nullopt;
      const char next = bytes[++i];
      if (!gb && next == '~')
        euc += '~';
      else if (!gb && next == '{')
        gb = true;
      else if (gb && next == '}')
        gb = false;
      else if (!gb && next == '\n')
        continue;
      else if (!gb && next == '\r' && i + 1 < n && bytes[i + 1] == '\n')
        ++i;
      else
        return std::nullopt;
      continue;
    }
    if (!gb) {
      euc += static_cast<char>(c);
      continue;
    }
    if (c == '\r' || c == '\n') {
      gb = false;
      euc += static_cast<char>(c);
      continue;
    }
    const auto c2 = i + 1 < n ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    if (c < 0x21 || c > 0x7E || c2 < 0x21 || c2 > 0x7E) return std::nullopt;
    euc += static_cast<char>(c | 0x80);
    euc += static_cast<char>(c2 | 0x80);
    ++i;
  }
  return convert_with("GB2312", euc);
}

// UTF-16 in the byte order of the label, unless a byte order mark names
// the other; the mark itself is no text.
std::optional<std::string> decode_utf16(std::string_view bytes, bool big_endian) {
  if (bytes.starts_with("\xFF\xFE")) {
    big_endian = false;
    bytes.remove_prefix(2);
  } else if (bytes.starts_with("\xFE\xFF")) {
    big_endian = true;
    bytes.remove_prefix(2);
  }
  if (bytes.empty()) return std::string();
  return convert_with(big_endian ? "UTF-16BE" : "UTF-16LE", bytes);
}

std::optional<std::string> decode_known(std::string_view bytes, std::string_view charset) {
  const CharsetReading reading = charset_reading(charset);
  switch (reading.decoder) {
    case CharsetDecoder::utf8:
      return std::nullopt;
    case CharsetDecoder::windows_1252:
      return decode_windows_1252(bytes);
    case CharsetDecoder::hz:
      return decode_hz(bytes);
    case CharsetDecoder::utf16le:
      return decode_utf16(bytes, false);
    case CharsetDecoder::utf16be:
      return decode_utf16(bytes, true);
    case CharsetDecoder::converter:
      return convert_with(reading.converter, bytes);
  }
  return std::nullopt;
}

}  // namespace

std::string decode_charset(std::string_view bytes, std::string_view charset) {
  // Most words and parts are labelled UTF-8: read them without more ado.
  const auto lower = [&](size_t i) { return static_cast<char>(charset[i] | 0x20); };
  if (charset.size() == 5 && lower(0) == 'u' && lower(1) == 't' && lower(2) == 'f' &&
      charset[3] == '-' && charset[4] == '8')
    return text::lossy_utf8(bytes);
  if (bytes.empty()) return {};
  if (std::optional<std::string> out = decode_known(bytes, charset)) return std::move(*out);
  return text::lossy_utf8(bytes);
}

}  // namespace pendrel::mail
