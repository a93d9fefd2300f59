// The outgoing message while curl uploads it: an anonymous file in memory
// that curl inherits as a descriptor. It has no name in any directory, so
// nobody else can open or replace it, and it is gone with its last
// descriptor, also when the program is killed in the middle of a send.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace pendrel::mail {

class MessageFile {
 public:
  // The path under which a child that got the file as its descriptor 3
  // (process::RunOptions::child_fd3) opens it.
  static constexpr std::string_view child_path = "/dev/fd/3";

  // Makes the file and writes the message into it. The error is the
  // operating system's error text.
  static std::expected<MessageFile, std::string> create(std::string_view message);

  MessageFile(MessageFile&& other) noexcept;
  MessageFile& operator=(MessageFile&&) = delete;
  MessageFile(const MessageFile&) = delete;
  MessageFile& operator=(const MessageFile&) = delete;
  ~MessageFile();

  int fd() const { return fd_; }

 private:
  explicit MessageFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace pendrel::mail
