// Build-time tool: compresses every file of the built page with brotli and
// writes a C++ source holding the asset table, the window icon (raw RGBA) and
// the tray icon (PNG). Files with identical content are stored once.
//
//   embed_assets <out.cpp> <page dir> <fallback page dir> <icon.rgba> <tray.png>
//
// The fallback page is used when the page dir holds no index.html (native-only
// builds); a missing icon is replaced by a generated one so the build never
// depends on the page build having produced its images.
#include <brotli/encode.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kIconSide = 32;

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string compress(const std::string& raw) {
  size_t out_size = BrotliEncoderMaxCompressedSize(raw.size());
  if (out_size == 0) out_size = raw.size() + 1024;
  std::string out(out_size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             raw.size(), reinterpret_cast<const uint8_t*>(raw.data()), &out_size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    std::cerr << "embed_assets: brotli compression failed\n";
    std::exit(1);
  }
  out.resize(out_size);
  return out;
}

// A rounded square in the brand's slate and blue, used until the real icon
// exists.
std::string placeholder_rgba() {
  std::string px(kIconSide * kIconSide * 4, '\0');
  for (int y = 0; y < kIconSide; ++y) {
    for (int x = 0; x < kIconSide; ++x) {
      const int dx = std::max({0, 4 - x, x - 27}), dy = std::max({0, 4 - y, y - 27});
      const bool inside = dx * dx + dy * dy <= 16;
      const bool mark = x >= 9 && x <= 22 && y >= 9 && y <= 22 && (x <= 12 || y <= 12);
      uint8_t* p = reinterpret_cast<uint8_t*>(&px[(y * kIconSide + x) * 4]);
      p[0] = mark ? 0xf1 : 0x25;
      p[1] = mark ? 0xf5 : 0x63;
      p[2] = mark ? 0xf9 : 0xeb;
      p[3] = inside ? 0xff : 0x00;
    }
  }
  return px;
}

uint32_t crc32(const std::string& data) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t c = 0xffffffffu;
  for (unsigned char b : data) c = table[(c ^ b) & 0xff] ^ (c >> 8);
  return c ^ 0xffffffffu;
}

void put_be32(std::string& s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((v >> shift) & 0xff));
}

void put_chunk(std::string& png, const char* type, const std::string& body) {
  put_be32(png, static_cast<uint32_t>(body.size()));
  std::string typed = std::string(type, 4) + body;
  png += typed;
  put_be32(png, crc32(typed));
}

// A valid PNG of the RGBA pixels, deflate "stored" blocks only: small enough
// at 32 x 32 and needs no zlib.
std::string png_from_rgba(const std::string& rgba) {
  std::string scanlines;
  for (int y = 0; y < kIconSide; ++y) {
    scanlines.push_back('\0');
    scanlines.append(rgba, y * kIconSide * 4, kIconSide * 4);
  }
  std::string z = {'\x78', '\x01'};
  for (size_t off = 0; off < scanlines.size(); off += 65535) {
    const size_t n = std::min<size_t>(65535, scanlines.size() - off);
    z.push_back(off + n == scanlines.size() ? 1 : 0);
    z.push_back(static_cast<char>(n & 0xff));
    z.push_back(static_cast<char>(n >> 8));
    z.push_back(static_cast<char>(~n & 0xff));
    z.push_back(static_cast<char>((~n >> 8) & 0xff));
    z.append(scanlines, off, n);
  }
  uint32_t a = 1, b = 0;
  for (unsigned char c : scanlines) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  put_be32(z, (b << 16) | a);

  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  put_be32(ihdr, kIconSide);
  put_be32(ihdr, kIconSide);
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);
  put_chunk(png, "IHDR", ihdr);
  put_chunk(png, "IDAT", z);
  put_chunk(png, "IEND", "");
  return png;
}

void write_bytes(std::ostream& out, const std::string& name, const std::string& bytes) {
  out << "alignas(16) const unsigned char " << name << "[] = {";
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 24 == 0) out << "\n";
    out << static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << ",";
  }
  if (bytes.empty()) out << "0";
  out << "\n};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::cerr << "usage: embed_assets <out.cpp> <page dir> <fallback dir> <icon.rgba> <tray.png>\n";
    return 2;
  }
  const fs::path out_path = argv[1];
  fs::path page = argv[2];
  if (!fs::exists(page / "index.html")) page = argv[3];

  std::vector<std::pair<std::string, fs::path>> files;
  for (const auto& e : fs::recursive_directory_iterator(page)) {
    if (!e.is_regular_file()) continue;
    files.emplace_back("/" + fs::relative(e.path(), page).generic_string(), e.path());
  }
  std::sort(files.begin(), files.end());

  std::string icon = fs::exists(argv[4]) ? read_all(argv[4]) : std::string();
  if (icon.size() != kIconSide * kIconSide * 4) icon = placeholder_rgba();
  std::string tray = fs::exists(argv[5]) ? read_all(argv[5]) : png_from_rgba(icon);

  std::ostringstream out;
  out << "// Generated by tools/embed_assets from " << page.generic_string()
      << "; do not edit.\n#include \"app/embedded_assets.hpp\"\n\n"
      << "namespace pendrel::app {\nnamespace {\n";
  std::map<std::string, int> blob_of_content;
  std::vector<std::tuple<std::string, int, size_t, size_t>> rows;  // key, blob, packed, raw
  std::vector<size_t> packed_sizes;
  for (const auto& [key, path] : files) {
    const std::string raw = read_all(path);
    auto [it, fresh] = blob_of_content.emplace(raw, static_cast<int>(packed_sizes.size()));
    if (fresh) {
      const std::string packed = compress(raw);
      write_bytes(out, "blob" + std::to_string(it->second), packed);
      packed_sizes.push_back(packed.size());
    }
    rows.emplace_back(key, it->second, packed_sizes[it->second], raw.size());
  }
  write_bytes(out, "icon_rgba", icon);
  write_bytes(out, "tray_png", tray);
  out << "const EmbeddedAsset entries[] = {\n";
  for (const auto& [key, blob, packed, raw] : rows) {
    out << "    {\"" << key << "\", blob" << blob << ", " << packed << "u, " << raw << "u},\n";
  }
  if (rows.empty()) out << "    {\"\", nullptr, 0u, 0u},\n";
  out << "};\n}  // namespace\n\n"
      << "std::span<const EmbeddedAsset> embedded_assets() {\n  return {entries, " << rows.size()
      << "u};\n}\n"
      << "std::span<const unsigned char> embedded_window_icon() { return {icon_rgba, "
      << icon.size() << "u}; }\n"
      << "std::span<const unsigned char> embedded_tray_png() { return {tray_png, " << tray.size()
      << "u}; }\n\n}  // namespace pendrel::app\n";

  // Only touch the output when it changed, so an unchanged page relinks nothing.
  const std::string text = out.str();
  if (fs::exists(out_path) && read_all(out_path) == text) return 0;
  fs::create_directories(out_path.parent_path());
  std::ofstream(out_path, std::ios::binary) << text;
  return 0;
}
