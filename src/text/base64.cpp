#include "text/base64.hpp"

#include <array>
#include <cstdint>

namespace pendrel::text {
namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> make_table() {
  std::array<int8_t, 256> t{};
  for (auto& v : t) v = -1;
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
  return t;
}

constexpr std::array<int8_t, 256> table = make_table();

inline int value_of(char c) { return table[static_cast<unsigned char>(c)]; }

}  // namespace

std::optional<std::string> decode_base64(std::string_view in) {
  if (in.size() % 4 != 0) return std::nullopt;
  if (in.empty()) return std::string();
  size_t pad = 0;
  if (in.back() == '=') pad = (in[in.size() - 2] == '=') ? 2 : 1;
  const size_t full_groups = in.size() / 4 - (pad ? 1 : 0);

  std::string out;
  out.resize(in.size() / 4 * 3 - pad);
  char* dst = out.data();
  const char* src = in.data();
  for (size_t g = 0; g < full_groups; ++g, src += 4) {
    const int a = value_of(src[0]), b = value_of(src[1]), c = value_of(src[2]),
              d = value_of(src[3]);
    if ((a | b | c | d) < 0) return std::nullopt;
    const uint32_t v = (uint32_t(a) << 18) | (uint32_t(b) << 12) | (uint32_t(c) << 6) | uint32_t(d);
    *dst++ = static_cast<char>(v >> 16);
    *dst++ = static_cast<char>(v >> 8);
    *dst++ = static_cast<char>(v);
  }
  if (pad) {
    const int a = value_of(src[0]), b = value_of(src[1]);
    if ((a | b) < 0) return std::nullopt;
    if (pad == 2) {
      // Four bits of b fall beyond the one decoded byte and must be zero.
      if (b & 0x0F) return std::nullopt;
      *dst++ = static_cast<char>((a << 2) | (b >> 4));
    } else {
      const int c = value_of(src[2]);
      if (c < 0 || (c & 0x03)) return std::nullopt;
      *dst++ = static_cast<char>((a << 2) | (b >> 4));
      *dst++ = static_cast<char>(((b & 0x0F) << 4) | (c >> 2));
    }
  }
  return out;
}

std::string encode_base64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  auto byte = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[k])); };
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t v = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += alphabet[(v >> 6) & 63];
    out += alphabet[v & 63];
  }
  if (bytes.size() - i == 1) {
    const uint32_t v = byte(i) << 16;
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += "==";
  } else if (bytes.size() - i == 2) {
    const uint32_t v = (byte(i) << 16) | (byte(i + 1) << 8);
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += alphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

}  // namespace pendrel::text
