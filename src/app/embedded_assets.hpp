// The page, window icon and tray icon compiled into the executable by
// tools/embed_assets; page entries are brotli-compressed.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pendrel::app {

struct EmbeddedAsset {
  const char* key;  // path below the page's root, with a leading "/"
  const unsigned char* packed;
  std::size_t packed_size;
  std::size_t raw_size;
};

std::span<const EmbeddedAsset> embedded_assets();
// 32 x 32 RGBA, rows top to bottom.
std::span<const unsigned char> embedded_window_icon();
std::span<const unsigned char> embedded_tray_png();

// The decompressed bytes of the entry with exactly this key; nothing for any
// other path (no normalisation, so "/./index.html" is not an entry).
std::optional<std::string> asset(std::string_view key);

// The Content-Type the page's files are served with.
std::string content_type_for(std::string_view key);

}  // namespace pendrel::app
