#include "mail/message_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "text/text.hpp"

namespace pendrel::mail {
namespace {

// Enough for every send that can start within one second; a directory that
// fills all of them is reported like any other taken name.
constexpr int kMaxNameAttempts = 1000;

std::string candidate_path(const std::string& dir, uint64_t send_time, int attempt) {
  std::string name = "pendrel-msg-" + std::to_string(send_time);
  if (attempt > 0) name += "-" + std::to_string(attempt);
  name += ".eml";
  return (std::filesystem::path(dir) / name).string();
}

bool write_all(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string MessageFile::first_path(const std::string& dir, uint64_t send_time) {
  return candidate_path(dir, send_time, 0);
}

std::expected<MessageFile, std::string> MessageFile::create(const std::string& dir,
                                                            uint64_t send_time,
                                                            const std::string& message) {
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    std::string path = candidate_path(dir, send_time, attempt);
    // O_EXCL fails on any existing entry, a dangling link included, so we
    // never write through a name someone else prepared.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      int err = errno;
      if (err == EEXIST) continue;
      return std::unexpected(text::os_error_text(err));
    }
    MessageFile file(std::move(path));
    bool written = write_all(fd, message);
    int write_err = errno;
    if (::close(fd) != 0 && written) {
      written = false;
      write_err = errno;
    }
    if (!written) return std::unexpected(text::os_error_text(write_err));
    return file;
  }
  return std::unexpected(text::os_error_text(EEXIST));
}

MessageFile::MessageFile(MessageFile&& other) noexcept : path_(std::move(other.path_)) {
  other.path_.clear();
}

MessageFile::~MessageFile() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

}  // namespace pendrel::mail
