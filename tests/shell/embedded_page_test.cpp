// The embedded page table, icons and the policy the page is served with.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/embedded_assets.hpp"
#include "app/page_policy.hpp"

namespace pendrel::app {
namespace {

// The placeholder page either carries the "native-only build" marker or lacks the favicon; the
// tests that need the real page skip in that case.
bool real_page_embedded() {
  auto index = asset("/index.html");
  return index && index->find("native-only build") == std::string::npos &&
         asset("/favicon.svg").has_value();
}

// Returns the first key with that prefix and suffix, whatever varies between them, or an empty
// string if none matches.
std::string hashed_key(const std::string& prefix, const std::string& ext) {
  for (const auto& e : embedded_assets()) {
    std::string k = e.key;
    if (k.starts_with(prefix) && k.ends_with(ext)) return k;
  }
  return {};
}

TEST(EmbeddedPage, HoldsTheFifteenKeysAndTheFontFacesOfThePageBuild) {
  if (!real_page_embedded()) GTEST_SKIP() << "native-only build embeds the placeholder page";
  std::set<std::string> keys;
  std::size_t faces = 0;
  for (const auto& e : embedded_assets()) {
    keys.insert(e.key);
    const std::string_view key = e.key;
    if (key.starts_with("/assets/") && key.ends_with(".woff2")) {
      ++faces;
      EXPECT_EQ(content_type_for(key), "font/woff2");
    }
  }
  // Latin and Latin Extended faces: four weights of the sans family, three of the mono.
  EXPECT_EQ(faces, 14u);
  // Fifteen other keys: the twelve listed below plus the hashed script, stylesheet and logo.
  EXPECT_EQ(keys.size(), 15u + faces);
  for (const char* k :
       {"/index.html", "/favicon.svg", "/logo.ico", "/logo.png", "/favicon.png",
        "/icons/icon-16.png", "/icons/icon-32.png", "/icons/icon-48.png", "/icons/icon-180.png",
        "/icons/icon-192.png", "/icons/icon-256.png", "/icons/icon-512.png"}) {
    EXPECT_TRUE(keys.contains(k)) << k;
  }
  EXPECT_FALSE(hashed_key("/assets/index-", ".js").empty());
  EXPECT_FALSE(hashed_key("/assets/index-", ".css").empty());
  EXPECT_FALSE(hashed_key("/assets/logo-", ".svg").empty());
}

TEST(EmbeddedPage, IdenticalFilesShareOneStoredCopy) {
  if (!real_page_embedded()) GTEST_SKIP() << "native-only build embeds the placeholder page";
  const std::string logo = hashed_key("/assets/logo-", ".svg");
  EXPECT_EQ(asset("/favicon.svg"), asset(logo));
  const unsigned char* favicon = nullptr;
  const unsigned char* hashed = nullptr;
  for (const auto& e : embedded_assets()) {
    if (e.key == std::string("/favicon.svg")) favicon = e.packed;
    if (e.key == logo) hashed = e.packed;
  }
  EXPECT_NE(favicon, nullptr);
  // Equal content is not enough here: both keys must point at the same packed bytes.
  EXPECT_EQ(favicon, hashed);
}

// This runs on any build, placeholder included.
TEST(EmbeddedPage, EveryEntryDecompressesToItsSize) {
  ASSERT_FALSE(embedded_assets().empty());
  for (const auto& e : embedded_assets()) {
    auto bytes = asset(e.key);
    ASSERT_TRUE(bytes.has_value()) << e.key;
    EXPECT_EQ(bytes->size(), e.raw_size) << e.key;
    // Packing may grow incompressible data by at most 15 bytes.
    EXPECT_LT(e.packed_size, e.raw_size + 16) << e.key;
  }
  EXPECT_NE(asset("/index.html")->find("id=\"root\""), std::string::npos);
}

// Lookup is an exact key match, with no case folding, slash or dot-segment cleanup, decoding, or
// directory keys.
TEST(EmbeddedPage, PathsThatAreNoKeyYieldNothing) {
  for (const char* p : {"", "/", "index.html", "/INDEX.HTML", "/index.html/", "/./index.html",
                        "/../index.html", "//index.html", "/index.html%00", "/assets/"}) {
    EXPECT_FALSE(asset(p).has_value()) << p;
  }
}

TEST(EmbeddedPage, ContentTypesBySuffix) {
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/index-x.js", "text/javascript; charset=utf-8"},
      {"/assets/index-x.css", "text/css; charset=utf-8"},
      {"/favicon.svg", "image/svg+xml"},
      {"/logo.png", "image/png"},
      {"/logo.ico", "image/x-icon"},
      {"/unknown.bin", "application/octet-stream"},
      {"/js", "application/octet-stream"},
  };
  // "/js" has no dot, so it falls back to octet-stream; the suffix must include its dot to match.
  for (const auto& [key, type] : cases) EXPECT_EQ(content_type_for(key), type) << key;
}

TEST(EmbeddedIcons, WindowIconIsRawRgbaAndTrayIconAPng) {
  // Raw 32×32 RGBA with four bytes per pixel, that is 4096 bytes.
  EXPECT_EQ(embedded_window_icon().size(), 32u * 32u * 4u);
  auto png = embedded_tray_png();
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  ASSERT_TRUE(gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr));
  ASSERT_TRUE(gdk_pixbuf_loader_close(loader, nullptr));
  GdkPixbuf* image = gdk_pixbuf_loader_get_pixbuf(loader);
  EXPECT_EQ(gdk_pixbuf_get_width(image), 32);
  EXPECT_EQ(gdk_pixbuf_get_height(image), 32);
  EXPECT_TRUE(gdk_pixbuf_get_has_alpha(image));
  // The pixbuf belongs to the loader, so only the loader is unreffed.
  g_object_unref(loader);
}

TEST(PagePolicy, AllowsOnlyWhatThePageNeeds) {
  const std::string csp = content_security_policy();
  // Takes the text from "name " up to the next ';'. If it is the last directive, find returns npos
  // and substr takes the rest.
  auto directive = [&](const std::string& name) {
    const size_t at = csp.find(name + " ");
    if (at == std::string::npos) return std::string();
    return csp.substr(at, csp.find(';', at) - at);
  };
  EXPECT_EQ(directive("script-src"), "script-src 'self'");
  EXPECT_EQ(directive("style-src"), "style-src 'self' 'unsafe-inline'");
  EXPECT_EQ(directive("font-src"), "font-src 'self'");
  EXPECT_EQ(directive("img-src"), "img-src 'self' data: https://www.google.com https://*.gstatic.com");
  EXPECT_EQ(directive("connect-src"), "connect-src 'self' http: https:");
  EXPECT_EQ(csp.find("unsafe-eval"), std::string::npos);
  // A changed favicon_host replaces the default image hosts; the ';' straight after it shows that
  // no other host follows.
  PagePolicySettings moved;
  moved.favicon_host = "https://icons.example";
  EXPECT_NE(content_security_policy(moved).find("img-src 'self' data: https://icons.example;"),
            std::string::npos);
}

}  // namespace
}  // namespace pendrel::app
