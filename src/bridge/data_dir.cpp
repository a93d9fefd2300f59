#include "bridge/data_dir.hpp"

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
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);  // failures show in the caller's own I/O
  return dir;
}

}  // namespace pendrel::bridge
