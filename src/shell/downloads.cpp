// Downloads the page starts itself go where the page's own saved files go: the
// user's Downloads folder, never over a file already there (downloads.hpp).
#include "downloads/downloads.hpp"

#include <glib/gstdio.h>

#include <string>

#include "shell/shell_impl.hpp"

namespace pendrel::shell {

namespace {

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
  const std::string dir = downloads::downloads_dir();
  g_mkdir_with_parents(dir.c_str(), 0700);
  const std::string path = downloads::download_destination(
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
