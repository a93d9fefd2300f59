#include "workspace/workspace_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bridge/data_dir.hpp"
#include "text/text.hpp"

namespace pendrel::workspace {
namespace {

constexpr const char* kFileName = "workspace.json";

std::filesystem::path workspace_path() { return bridge::data_dir() / kFileName; }

std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(text::os_error_text(errno));
  std::string data;
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      data.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n == 0) break;
    if (errno == EINTR) continue;
    int err = errno;
    ::close(fd);
    return std::unexpected(text::os_error_text(err));
  }
  ::close(fd);
  return data;
}

// Writes all bytes to a new temporary file beside the target, flushes it,
// and renames it over the target. On any failure the temporary file is gone
// and the target untouched.
std::expected<void, std::string> replace_file(const std::filesystem::path& target,
                                              std::string_view bytes) {
  static std::atomic<unsigned long> counter{0};
  const auto dir = target.parent_path();
  std::filesystem::path tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    tmp = dir / ("." + target.filename().string() + "." + std::to_string(::getpid()) + "." +
                 std::to_string(counter.fetch_add(1)) + ".tmp");
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return std::unexpected(text::os_error_text(errno));
  }
  if (fd < 0) return std::unexpected(text::os_error_text(EEXIST));
  auto fail = [&](int err) -> std::expected<void, std::string> {
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    return std::unexpected(text::os_error_text(err));
  };
  size_t off = 0;
  while (off < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    off += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) return fail(errno);
  int rc = ::close(fd);
  fd = -1;
  if (rc != 0) return fail(errno);
  if (::rename(tmp.c_str(), target.c_str()) != 0) return fail(errno);
  return {};
}

}  // namespace

asio::awaitable<CommandResult> load_workspace_state() {
  const auto path = workspace_path();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) co_return Json(nullptr);
  auto data = read_whole_file(path);
  if (!data) co_return std::unexpected(data.error());
  if (!text::is_valid_utf8(*data)) co_return std::unexpected(std::string("stream did not contain valid UTF-8"));
  co_return Json(std::move(*data));
}

asio::awaitable<CommandResult> save_workspace_state(std::string state_json) {
  // Runs without suspending: the dispatcher starts saves on one strand, so
  // finishing here before any other save starts keeps them in arrival order.
  auto written = replace_file(workspace_path(), state_json);
  if (!written) co_return std::unexpected(written.error());
  co_return Json(true);
}

}  // namespace pendrel::workspace
