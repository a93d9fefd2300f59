// The temporary file that holds an outgoing message while curl uploads it.
// Always a file of our own: created new, owner-only, never through a link.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

namespace pendrel::mail {

class MessageFile {
 public:
  // Creates "pendrel-msg-{send_time}.eml" in dir, or the first free
  // "pendrel-msg-{send_time}-{n}.eml" when that name is taken, and writes the
  // message into it. The error is the operating system's error text; a file
  // that could not be written whole is removed again.
  static std::expected<MessageFile, std::string> create(const std::string& dir, uint64_t send_time,
                                                        const std::string& message);

  // The path the file would get first, for checking it before anything is made.
  static std::string first_path(const std::string& dir, uint64_t send_time);

  MessageFile(MessageFile&& other) noexcept;
  MessageFile& operator=(MessageFile&&) = delete;
  MessageFile(const MessageFile&) = delete;
  MessageFile& operator=(const MessageFile&) = delete;
  // Removes the file; an error while removing is ignored.
  ~MessageFile();

  const std::string& path() const { return path_; }

 private:
  explicit MessageFile(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

}  // namespace pendrel::mail
