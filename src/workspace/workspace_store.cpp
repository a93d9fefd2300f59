#include "workspace/workspace_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bridge/data_dir.hpp"
#include "bridge/data_file.hpp"
#include "text/text.hpp"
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

asio::awaitable<CommandResult> save_workspace_state(std::string_view state_json) {
  // Runs without suspending: the dispatcher starts saves on one strand, so
  // finishing here before any other save starts keeps them in arrival order.
  // The user's mail is the owner's alone.
  auto written = bridge::replace_file(workspace_path(), state_json, 0600);
  if (!written) co_return std::unexpected(written.error());
  co_return Json(true);
}

}  // namespace pendrel::workspace
