/*
 * Creates the in-memory message file with memfd_create, writes the whole message into it and owns
 * the descriptor; a moved-from object holds -1.
 */
#include "mail/message_file.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "text/text.hpp"

namespace pendrel::mail {

std::expected<MessageFile, std::string> MessageFile::create(std::string_view message) {
  // Close-on-exec: only the curl run it is handed to gets it.
  const int fd = ::memfd_create("pendrel-message", MFD_CLOEXEC);
  if (fd < 0) return std::unexpected(text::os_error_text(errno));
  // Wrapped before writing, so an error return still closes the descriptor.
  MessageFile file(fd);
  size_t done = 0;
  // write may write less than asked, so the loop continues until every byte is written; EINTR
  // retries the write.
  while (done < message.size()) {
    const ssize_t n = ::write(fd, message.data() + done, message.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(text::os_error_text(errno));
    }
    done += static_cast<size_t>(n);
  }
  return file;
}

MessageFile::MessageFile(MessageFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

MessageFile::~MessageFile() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace pendrel::mail
