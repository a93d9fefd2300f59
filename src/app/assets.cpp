#include <brotli/decode.h>

#include "app/embedded_assets.hpp"

namespace pendrel::app {

std::optional<std::string> asset(std::string_view key) {
  for (const auto& e : embedded_assets()) {
    if (e.packed == nullptr || key != e.key) continue;
    std::string out(e.raw_size, '\0');
    size_t size = out.size();
    if (BrotliDecoderDecompress(e.packed_size, e.packed, &size,
                                reinterpret_cast<uint8_t*>(out.data())) !=
            BROTLI_DECODER_RESULT_SUCCESS ||
        size != e.raw_size) {
      return std::nullopt;
    }
    return out;
  }
  return std::nullopt;
}

std::string content_type_for(std::string_view key) {
  struct Kind {
    std::string_view ext, type;
  };
  static constexpr Kind kinds[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".json", "application/json"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".txt", "text/plain; charset=utf-8"},
  };
  for (const auto& k : kinds) {
    if (key.size() >= k.ext.size() && key.substr(key.size() - k.ext.size()) == k.ext) {
      return std::string(k.type);
    }
  }
  return "application/octet-stream";
}

}  // namespace pendrel::app
