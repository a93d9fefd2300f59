#include "downloads/downloads.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "text/text.hpp"

namespace pendrel::downloads {
namespace {

// Longest name most Linux file systems take, in bytes.
constexpr size_t kMaxNameBytes = 255;
// Room kept for " (nnn)" when the name has to be numbered.
constexpr size_t kNumberRoom = 8;

// Cuts `s` to at most `limit` bytes without splitting a UTF-8 sequence.
std::string cut_utf8(std::string s, size_t limit) {
  if (s.size() <= limit) return s;
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  s.resize(end);
  return s;
}

}  // namespace

std::string downloads_dir() {
  if (const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); dir && *dir) return dir;
  return (std::filesystem::path(g_get_home_dir()) / "Downloads").string();
}

std::string download_destination(const std::string& dir, const std::string& suggested,
                                 const std::function<bool(const std::string&)>& exists) {
  // Only a plain file name: no folder parts, no hidden or empty names, nothing that
  // would break a line in a listing.
  std::string name = std::filesystem::path(suggested).filename().string();
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
  while (!name.empty() && name.front() == '.') name.erase(0, 1);
  if (name.empty()) name = "download";
  auto dot = name.rfind('.');
  std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  std::string ext = stem.size() == name.size() ? "" : name.substr(dot);
  if (ext.size() > 32) {  // not an extension worth keeping apart
    stem = name;
    ext.clear();
  }
  stem = cut_utf8(stem, kMaxNameBytes - kNumberRoom - ext.size());
  std::string candidate = (std::filesystem::path(dir) / (stem + ext)).string();
  for (int n = 2; exists(candidate); ++n)
    candidate =
        (std::filesystem::path(dir) / (stem + " (" + std::to_string(n) + ")" + ext)).string();
  return candidate;
}

std::expected<std::string, std::string> write_new_download(const std::string& dir,
                                                           const std::string& suggested,
                                                           std::string_view bytes) {
  if (g_mkdir_with_parents(dir.c_str(), 0700) != 0)
    return std::unexpected(text::os_error_text(errno));
  // The name is taken by creating the file: a name another program takes between the
  // check and the creation makes the creation fail, and the next name is tried.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::string path = download_destination(dir, suggested, [](const std::string& p) {
      struct stat st;
      return ::lstat(p.c_str(), &st) == 0;
    });
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::unexpected(text::os_error_text(errno));
    }
    const char* p = bytes.data();
    size_t left = bytes.size();
    int err = 0;
    while (left > 0) {
      ssize_t n = ::write(fd, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        err = n < 0 ? errno : EIO;
        break;
      }
      p += n;
      left -= static_cast<size_t>(n);
    }
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
    if (err != 0) {
      ::unlink(path.c_str());
      return std::unexpected(text::os_error_text(err));
    }
    return path;
  }
  return std::unexpected(text::os_error_text(EEXIST));
}

asio::awaitable<CommandResult> save_download(std::string file_name, std::string_view text) {
  auto written = write_new_download(downloads_dir(), file_name, text);
  if (!written) co_return std::unexpected(written.error());
  Json answer = Json::object();
  answer["file_name"] = std::filesystem::path(*written).filename().string();
  answer["path"] = *written;
  co_return answer;
}

}  // namespace pendrel::downloads
