#include "mail/charset_decoding.hpp"

#include <errno.h>
#include <iconv.h>

#include <array>
#include <optional>

#include "text/text.hpp"

namespace pendrel::mail {
namespace {

const iconv_t no_converter = reinterpret_cast<iconv_t>(-1);

// The charset's name as the converter is asked for it, or nullopt for a name
// that can only be read as UTF-8. Names keep to letters, digits and a few
// marks: the converter gives '/' and ',' meanings of its own.
std::optional<std::string> converter_name(std::string_view charset) {
  std::string_view name = text::trim(charset);
  if (const size_t star = name.find('*'); star != std::string_view::npos)
    name = name.substr(0, star);
  if (name.empty() || name.size() > 64) return std::nullopt;
  // Most words and parts are UTF-8 or ASCII: no converter, no copy.
  for (const std::string_view utf8 : {"utf-8", "utf8", "us-ascii", "ascii"})
    if (text::ascii_iequals(name, utf8)) return std::nullopt;
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '.' || c == ':' || c == '+';
    if (!ok) return std::nullopt;
  }
  return text::ascii_lower(name);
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
  iconv_t get(const std::string& name) {
    for (Entry& e : entries_)
      if (e.used && e.name == name) return e.converter;
    Entry& e = entries_[next_];
    next_ = (next_ + 1) % entries_.size();
    if (e.used && e.converter != no_converter) iconv_close(e.converter);
    e.used = true;
    e.name = name;
    e.converter = iconv_open("UTF-8", name.c_str());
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

}  // namespace

std::string decode_charset(std::string_view bytes, std::string_view charset) {
  // Most words and parts are labelled UTF-8: read them without more ado.
  const auto lower = [&](size_t i) { return static_cast<char>(charset[i] | 0x20); };
  if (charset.size() == 5 && lower(0) == 'u' && lower(1) == 't' && lower(2) == 'f' &&
      charset[3] == '-' && charset[4] == '8')
    return text::lossy_utf8(bytes);
  const std::optional<std::string> name = converter_name(charset);
  if (!name || bytes.empty()) return text::lossy_utf8(bytes);
  thread_local ConverterCache cache;
  const iconv_t cd = cache.get(*name);
  if (cd == no_converter) return text::lossy_utf8(bytes);
  if (std::optional<std::string> out = convert(cd, bytes)) return std::move(*out);
  return text::lossy_utf8(bytes);
}

}  // namespace pendrel::mail
