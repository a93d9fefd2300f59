#include "text/json.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/text.hpp"

namespace pendrel {
namespace {

constexpr auto kReplace = nlohmann::ordered_json::error_handler_t::replace;

// What each byte asks of the writer: nothing (copied in a run), an escape, or
// the check of a multi-byte sequence it starts or continues.
enum : uint8_t { kPlain, kEscape, kMultiByte };

constexpr std::array<uint8_t, 256> byte_classes() {
  std::array<uint8_t, 256> c{};
  for (int b = 0; b < 256; ++b)
    c[b] = b < 0x20 || b == '"' || b == '\\' ? kEscape : b >= 0x80 ? kMultiByte : kPlain;
  return c;
}
constexpr std::array<uint8_t, 256> kClass = byte_classes();

// The letter of a two-character escape (\n for a line feed), or 0 when the
// byte is written as \u00XX.
char escape_letter(char c) {
  switch (c) {
    case '\b':
      return 'b';
    case '\t':
      return 't';
    case '\n':
      return 'n';
    case '\f':
      return 'f';
    case '\r':
      return 'r';
    case '"':
      return '"';
    case '\\':
      return '\\';
    default:
      return 0;
  }
}

// Whether the eight bytes at p are all plain: none below 0x20, none a quote
// or a backslash, none past ASCII. Most of a body passes eight at a time.
bool plain_word(const char* p) {
  constexpr uint64_t ones = 0x0101010101010101, highs = 0x8080808080808080;
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  const auto has_zero = [](uint64_t x) { return (x - ones) & ~x & highs; };
  const uint64_t special = (w & highs) | ((w - 0x20 * ones) & ~w & highs) |
                           has_zero(w ^ ('"' * ones)) | has_zero(w ^ ('\\' * ones));
  return special == 0;
}

// The quoted, escaped text, escaped as dump() escapes it; false (out left as it
// was) when the text is not well-formed UTF-8, whose replacements dump() makes.
bool write_valid_string(std::string_view s, std::string& out) {
  const size_t start = out.size();
  out.push_back('"');
  size_t run = 0;  // the first byte not yet copied
  for (size_t i = 0; i < s.size();) {
    if (i + 8 <= s.size() && plain_word(s.data() + i)) {
      i += 8;
      continue;
    }
    const uint8_t cls = kClass[static_cast<uint8_t>(s[i])];
    if (cls == kPlain) {
      ++i;
      continue;
    }
    if (cls == kMultiByte) {
      const size_t n = text::valid_sequence_length(s, i);
      if (n == 0) {
        out.resize(start);
        return false;
      }
      i += n;
      continue;
    }
    out.append(s.data() + run, i - run);
    const char c = s[i];
    const char named = escape_letter(c);
    if (named) {
      const char pair[2] = {'\\', named};
      out.append(pair, 2);
    } else {
      static const char* hex = "0123456789abcdef";
      const char code[6] = {'\\', 'u', '0', '0', hex[(c >> 4) & 0xf], hex[c & 0xf]};
      out.append(code, 6);
    }
    run = ++i;
  }
  out.append(s.data() + run, s.size() - run);
  out.push_back('"');
  return true;
}

void write_string(const std::string& s, std::string& out) {
  if (!write_valid_string(s, out)) out += Json(s).dump(-1, ' ', false, kReplace);
}

template <class Int>
void write_integer(Int v, std::string& out) {
  char digits[24];
  const auto r = std::to_chars(digits, digits + sizeof digits, v);
  out.append(digits, r.ptr);
}

void write(const Json& j, std::string& out) {
  switch (j.type()) {
    case Json::value_t::object: {
      out.push_back('{');
      bool first = true;
      for (const auto& [key, item] : j.items()) {
        if (!first) out.push_back(',');
        first = false;
        write_string(key, out);
        out.push_back(':');
        write(item, out);
      }
      out.push_back('}');
      return;
    }
    case Json::value_t::array: {
      out.push_back('[');
      for (size_t i = 0; i < j.size(); ++i) {
        if (i) out.push_back(',');
        write(j[i], out);
      }
      out.push_back(']');
      return;
    }
    case Json::value_t::string:
      write_string(j.get_ref<const std::string&>(), out);
      return;
    case Json::value_t::boolean:
      out += j.get<bool>() ? "true" : "false";
      return;
    case Json::value_t::null:
      out += "null";
      return;
    case Json::value_t::number_integer:
      write_integer(j.get<int64_t>(), out);
      return;
    case Json::value_t::number_unsigned:
      write_integer(j.get<uint64_t>(), out);
      return;
    default:  // floats, binary values: as dump() writes them
      out += j.dump(-1, ' ', false, kReplace);
  }
}

// About the length of j's text, found without reading any text: the writer's
// buffer is made that large at once, since growing a buffer of megabytes by
// doubling costs more (in fresh pages) than writing into it.
size_t estimated_length(const Json& j) {
  switch (j.type()) {
    case Json::value_t::object: {
      size_t n = 2;
      for (const auto& [key, item] : j.items()) n += key.size() + 4 + estimated_length(item);
      return n;
    }
    case Json::value_t::array: {
      size_t n = 2;
      for (const auto& item : j) n += 1 + estimated_length(item);
      return n;
    }
    case Json::value_t::string:
      return j.get_ref<const std::string&>().size() + 2;
    default:
      return 8;
  }
}

}  // namespace

std::string to_compact_json(const Json& j) {
  std::string out;
  const size_t estimate = estimated_length(j);
  out.reserve(estimate + estimate / 16);
  write(j, out);
  return out;
}

}  // namespace pendrel
