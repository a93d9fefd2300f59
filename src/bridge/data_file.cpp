#include "bridge/data_file.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>

#include "text/text.hpp"

namespace pendrel::bridge {
namespace {

// "." + name + "." (the part before the pid of a temporary file's name).
std::string temporary_prefix(const std::filesystem::path& real) {
  return "." + real.filename().string() + ".";
}

// The pid in ".{name}.{pid}.{counter}.tmp", or -1 when `entry` is not one of ours.
pid_t temporary_owner(std::string_view entry, std::string_view prefix) {
  if (!entry.starts_with(prefix) || !entry.ends_with(".tmp")) return -1;
  entry.remove_prefix(prefix.size());
  entry.remove_suffix(4);
  const auto dot = entry.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == entry.size()) return -1;
  for (char c : entry)
    if (c != '.' && (c < '0' || c > '9')) return -1;
  if (entry.find('.', dot + 1) != std::string_view::npos) return -1;
  pid_t pid = -1;
  auto [ptr, ec] = std::from_chars(entry.data(), entry.data() + dot, pid);
  if (ec != std::errc() || ptr != entry.data() + dot || pid <= 0) return -1;
  return pid;
}

}  // namespace

std::expected<std::filesystem::path, std::string> follow_links(const std::filesystem::path& path) {
  std::filesystem::path p = path;
  // The kernel's own limit on links in one lookup.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::error_code ec;
    auto next = std::filesystem::read_symlink(p, ec);
    if (ec) return std::unexpected(text::os_error_text(ec.value()));
    p = next.is_absolute() ? next : p.parent_path() / next;
  }
  return std::unexpected(text::os_error_text(ELOOP));
}

int write_all(int fd, std::string_view bytes) {
  size_t off = 0;
  while (off < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    off += static_cast<size_t>(n);
  }
  return 0;
}

std::expected<struct stat, std::string> replace_file_with(const std::filesystem::path& target,
                                                          const std::function<int(int fd)>& write,
                                                          mode_t mode, Links links) {
  static std::atomic<unsigned long> counter{0};
  auto real = links == Links::follow ? follow_links(target)
                                     : std::expected<std::filesystem::path, std::string>(target);
  if (!real) return std::unexpected(real.error());
  const auto dir = real->parent_path();
  std::filesystem::path tmp;
  int fd = -1;
  // A name no other save uses at the same time: our pid and a counter; O_EXCL
  // guards against anything else that may stand there.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    tmp = dir / (temporary_prefix(*real) + std::to_string(::getpid()) + "." +
                 std::to_string(counter.fetch_add(1)) + ".tmp");
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) return std::unexpected(text::os_error_text(errno));
  }
  if (fd < 0) return std::unexpected(text::os_error_text(EEXIST));
  auto fail = [&](int err) -> std::expected<struct stat, std::string> {
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    return std::unexpected(text::os_error_text(err));
  };
  // The umask could only take bits away; the mode is meant exactly.
  if (::fchmod(fd, mode) != 0) return fail(errno);
  if (int err = write(fd); err != 0) return fail(err);
  // On disk before the rename, so a crash never leaves a short file behind the name.
  if (::fsync(fd) != 0) return fail(errno);
  struct stat written {};
  if (::fstat(fd, &written) != 0) return fail(errno);
  int rc = ::close(fd);
  fd = -1;
  if (rc != 0) return fail(errno);
  if (::rename(tmp.c_str(), real->c_str()) != 0) return fail(errno);
  return written;
}

std::expected<void, std::string> replace_file(const std::filesystem::path& target,
                                              std::string_view bytes, mode_t mode, Links links) {
  auto written = replace_file_with(
      target, [bytes](int fd) { return write_all(fd, bytes); }, mode, links);
  if (!written) return std::unexpected(written.error());
  return {};
}

void remove_stale_temporaries(const std::filesystem::path& target) {
  auto real = follow_links(target);
  if (!real) return;
  const std::string prefix = temporary_prefix(*real);
  std::error_code ec;
  for (std::filesystem::directory_iterator it(real->parent_path(), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const pid_t owner = temporary_owner(name, prefix);
    if (owner < 0 || owner == ::getpid()) continue;
    // A live process (a second copy of us saving right now) keeps its file.
    if (::kill(owner, 0) == 0 || errno == EPERM) continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(it->path().c_str());
  }
}

}  // namespace pendrel::bridge
