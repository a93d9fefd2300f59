#include "bridge/data_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "text/text.hpp"

namespace pendrel::bridge {

std::expected<void, std::string> replace_file(const std::filesystem::path& target,
                                              std::string_view bytes,
                                              std::optional<mode_t> exact_mode) {
  static std::atomic<unsigned long> counter{0};
  const auto dir = target.parent_path();
  const mode_t create_mode = exact_mode ? *exact_mode : 0666;
  std::filesystem::path tmp;
  int fd = -1;
  // A name no other save uses at the same time: our pid and a counter; O_EXCL
  // guards against anything else that may stand there.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    tmp = dir / ("." + target.filename().string() + "." + std::to_string(::getpid()) + "." +
                 std::to_string(counter.fetch_add(1)) + ".tmp");
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, create_mode);
    if (fd < 0 && errno != EEXIST) return std::unexpected(text::os_error_text(errno));
  }
  if (fd < 0) return std::unexpected(text::os_error_text(EEXIST));
  auto fail = [&](int err) -> std::expected<void, std::string> {
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    return std::unexpected(text::os_error_text(err));
  };
  if (exact_mode && ::fchmod(fd, *exact_mode) != 0) return fail(errno);
  size_t off = 0;
  while (off < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    off += static_cast<size_t>(n);
  }
  // On disk before the rename, so a crash never leaves a short file behind the name.
  if (::fsync(fd) != 0) return fail(errno);
  int rc = ::close(fd);
  fd = -1;
  if (rc != 0) return fail(errno);
  if (::rename(tmp.c_str(), target.c_str()) != 0) return fail(errno);
  return {};
}

}  // namespace pendrel::bridge
