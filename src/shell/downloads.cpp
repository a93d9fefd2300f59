// Downloads the page starts (an exported contact card, for instance) go to the
// user's Downloads folder, created when missing, under the suggested name; a file
// already there is never overwritten: the new one gets " (2)", " (3)", ... before
// its extension, as browsers do.
#include <glib/gstdio.h>

#include <filesystem>
#include <string>

#include "shell/shell_impl.hpp"

namespace pendrel::shell {

std::string downloads_dir() {
  if (const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); dir && *dir) return dir;
  return (std::filesystem::path(g_get_home_dir()) / "Downloads").string();
}

std::string download_destination(const std::string& dir, const std::string& suggested,
                                 const std::function<bool(const std::string&)>& exists) {
  // Only a plain file name: no folder parts, no hidden or empty names.
  std::string name = std::filesystem::path(suggested).filename().string();
  while (!name.empty() && name.front() == '.') name.erase(0, 1);
  if (name.empty()) name = "download";
  const auto dot = name.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string ext = stem.size() == name.size() ? "" : name.substr(dot);
  std::string candidate = (std::filesystem::path(dir) / name).string();
  for (int n = 2; exists(candidate); ++n)
    candidate =
        (std::filesystem::path(dir) / (stem + " (" + std::to_string(n) + ")" + ext)).string();
  return candidate;
}

namespace {

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
  const std::string dir = downloads_dir();
  g_mkdir_with_parents(dir.c_str(), 0700);
  const std::string path = download_destination(
      dir, suggested ? suggested : "",
      [](const std::string& p) { return g_file_test(p.c_str(), G_FILE_TEST_EXISTS) != FALSE; });
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (uri) {
    webkit_download_set_destination(download, uri);
    g_free(uri);
  }
  return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
}

}  // namespace

void connect_downloads(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace pendrel::shell
