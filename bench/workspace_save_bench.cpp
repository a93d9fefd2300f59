// Saving a 20 MB workspace document through the command, against writing and
// fsync-ing the same bytes alone. Prints figures; asserts nothing.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "median_timing.hpp"
#include "runtime/runtime.hpp"
#include "workspace/workspace_store.hpp"

int main() {
  namespace fs = std::filesystem;
  char tmpl[] = "/tmp/pendrel-bench-XXXXXX";
  const fs::path home = mkdtemp(tmpl);
  setenv("HOME", home.c_str(), 1);

  // A document of the workspace's shape, about 20 MB of JSON text.
  std::string doc = "{\"accounts\":[],\"emails\":[";
  for (int i = 0; doc.size() < 20 * 1024 * 1024; ++i) {
    if (i) doc += ",";
    doc += "{\"id\":\"msg-" + std::to_string(i) +
           "\",\"subject\":\"Quarterly report\",\"bodyHtml\":\"<p>" + std::string(900, 'x') +
           "</p>\"}";
  }
  doc +=
      "],\"events\":[],\"contacts\":[],\"tasks\":[],\"templates\":[],\"rules\":[],"
      "\"signatures\":[],\"signatureAssignments\":[]}";

  const double save = pendrel::bench::median_ms(
      [&] {
        auto r = pendrel::runtime::block_on(pendrel::workspace::save_workspace_state(doc));
        if (!r) std::fprintf(stderr, "save failed: %s\n", r.error().c_str());
      },
      9);
  const fs::path raw = home / "raw.json";
  const double write_fsync = pendrel::bench::median_ms(
      [&] {
        int fd = ::open(raw.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (size_t off = 0; off < doc.size();) {
          ssize_t n = ::write(fd, doc.data() + off, doc.size() - off);
          if (n <= 0) break;
          off += static_cast<size_t>(n);
        }
        ::fsync(fd);
        ::close(fd);
      },
      9);
  std::printf("workspace document: %.1f MB\n", doc.size() / 1048576.0);
  std::printf("save_workspace_state (median of 9): %.1f ms\n", save);
  std::printf("write + fsync alone (median of 9):  %.1f ms\n", write_fsync);
  std::printf("ratio: %.2fx\n", save / write_fsync);
  fs::remove_all(home);
  std::fflush(stdout);
  _exit(0);
}
