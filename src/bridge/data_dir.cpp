#include "bridge/data_dir.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "app/identity.hpp"

namespace pendrel::bridge {

std::filesystem::path data_dir() {
  const char* home = std::getenv("HOME");
  std::filesystem::path base = home ? std::filesystem::path(home) : std::filesystem::path("/tmp");
  // operator/ adds exactly one separator and none after a trailing one; an
  // empty base leaves the relative path, resolved against the working directory.
  std::filesystem::path dir = base / ".local/share" / app::kIdentifier;
  // The parents are shared with other programs and keep the usual modes; the
  // directory itself holds the user's mail and is the owner's alone.
  std::error_code ec;
  std::filesystem::create_directories(dir.parent_path(), ec);  // failures show in the caller's I/O
  if (::mkdir(dir.c_str(), 0700) != 0) {
    // One made before (by an earlier version, 0777 before the umask) is
    // tightened, as long as it is ours; anything else is left alone.
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 077) != 0)
      (void)::chmod(dir.c_str(), st.st_mode & 0700);
  }
  return dir;
}

}  // namespace pendrel::bridge
