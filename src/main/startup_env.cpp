#include "main/startup_env.hpp"

#include <sys/prctl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "process/process.hpp"

namespace pendrel::startup {

void apply_debug_protection(bool allow_inspector) {
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  if (!allow_inspector) {
    unsetenv("WEBKIT_INSPECTOR_SERVER");
    unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
  }
}

void apply_webkit_workarounds() {
  for (const char* name : {"WEBKIT_DISABLE_DMABUF_RENDERER", "WEBKIT_DISABLE_COMPOSITING_MODE"}) {
    if (std::getenv(name) == nullptr) setenv(name, "1", 0);
  }
}

const char* woff_font_filter_text() {
  return "<?xml version=\"1.0\"?>\n"
         "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
         "<fontconfig>\n"
         "  <selectfont>\n"
         "    <rejectfont>\n"
         "      <glob>/usr/share/fonts/woff/*</glob>\n"
         "      <glob>/usr/share/fonts/woff/*/*</glob>\n"
         "      <glob>*.woff</glob>\n"
         "      <glob>*.woff2</glob>\n"
         "    </rejectfont>\n"
         "  </selectfont>\n"
         "</fontconfig>\n";
}

void install_woff_font_filter() {
  const char* home = std::getenv("HOME");
  if (home == nullptr) return;
  // Path joining: an empty HOME leaves the relative path below the working
  // directory.
  const std::filesystem::path dir = std::filesystem::path(home) / ".config/fontconfig/conf.d";
  const std::filesystem::path file = dir / "99-kestle-pendrel-woff-fix.conf";
  struct stat st;
  if (::stat(file.c_str(), &st) == 0) return;  // anything there (links followed) counts
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return;
    out << woff_font_filter_text();
    out.flush();
    if (!out) return;
  }
  (void)process::run_inherited({"fc-cache", "-f"});
}

}  // namespace pendrel::startup
