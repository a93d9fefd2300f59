#include "workspace/workspace_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "bridge/data_dir.hpp"
#include "bridge/data_file.hpp"
#include "text/text.hpp"
#include "workspace/kept_runs.hpp"
#include "workspace/stored_document.hpp"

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

// The file the last save wrote, as it stood then, and the id that save gave
// itself: what a save that keeps runs of it checks first. Saves run one at a
// time; the lock only keeps the record whole.
struct WrittenFile {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  std::string save_id;
};
std::mutex g_written_lock;
std::optional<WrittenFile> g_written;

bool same_file(const struct stat& st, const WrittenFile& w) {
  return st.st_dev == w.dev && st.st_ino == w.ino && st.st_size == w.size &&
         st.st_mtim.tv_sec == w.mtime.tv_sec && st.st_mtim.tv_nsec == w.mtime.tv_nsec;
}

void remember_written(const struct stat& st, std::string save_id) {
  std::lock_guard lock(g_written_lock);
  g_written = WrittenFile{st.st_dev, st.st_ino, st.st_size, st.st_mtim, std::move(save_id)};
}

const char* kNotTheBase =
    "The stored workspace is not the file the previous save wrote; nothing was written.";

// Opens the file a save builds on: the one the save named `kept_from` wrote,
// untouched since. -1 with the reason otherwise.
int open_base(const std::filesystem::path& path, const std::string& kept_from, std::string& why,
              uint64_t& size) {
  std::optional<WrittenFile> written;
  {
    std::lock_guard lock(g_written_lock);
    written = g_written;
  }
  if (!written || written->save_id.empty() || written->save_id != kept_from) {
    why = kNotTheBase;
    return -1;
  }
  auto real = bridge::follow_links(path);
  if (!real) {
    why = real.error();
    return -1;
  }
  int fd = ::open(real->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    why = text::os_error_text(errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !same_file(st, *written)) {
    ::close(fd);
    why = kNotTheBase;
    return -1;
  }
  size = static_cast<uint64_t>(st.st_size);
  return fd;
}

}  // namespace

asio::awaitable<CommandResult> load_workspace_state() {
  const auto path = workspace_path();
  // A save killed half-way by an earlier run left its temporary file behind.
  bridge::remove_stale_temporaries(path);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // Nothing at the path: no stored workspace yet. A link whose target is
    // gone is not that: answering null would let the page's seed data be
    // saved through it over whatever the user meant it to reach.
    const int err = errno;
    if (::lstat(path.c_str(), &st) != 0) co_return Json(nullptr);
    co_return std::unexpected(text::os_error_text(err));
  }
  auto data = read_whole_file(path);
  if (!data) co_return std::unexpected(data.error());
  if (!text::is_valid_utf8(*data))
    co_return std::unexpected(std::string("stream did not contain valid UTF-8"));
  co_return stored_document_answer(std::move(*data));
}

asio::awaitable<CommandResult> save_workspace_state(std::string_view state_json,
                                                    SaveOptions options) {
  // Runs without suspending: the dispatcher starts saves on one strand, so
  // finishing here before any other save starts keeps them in arrival order.
  const auto path = workspace_path();
  std::expected<struct stat, std::string> written;
  if (!options.kept) {
    // The user's mail is the owner's alone.
    written = bridge::replace_file_with(
        path, [state_json](int fd) { return bridge::write_all(fd, state_json); }, 0600);
  } else {
    if (!options.kept_from) co_return std::unexpected(std::string(kNotTheBase));
    std::string why;
    uint64_t base_size = 0;
    const int base = open_base(path, *options.kept_from, why, base_size);
    if (base < 0) co_return std::unexpected(why);
    auto pieces = splice_pieces(state_json, *options.kept, base_size);
    if (!pieces) {
      ::close(base);
      co_return std::unexpected(pieces.error() + " Nothing was written.");
    }
    written = bridge::replace_file_with(
        path, [&](int fd) { return write_spliced(fd, base, *pieces); }, 0600);
    ::close(base);
  }
  if (!written) co_return std::unexpected(written.error());
  remember_written(*written, options.save_id.value_or(""));
  co_return Json(true);
}

}  // namespace pendrel::workspace
