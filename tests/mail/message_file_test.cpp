// The message file curl uploads from: in memory, with no name anywhere, and
// handed to a child as its descriptor 3, where it reads as a plain file.
#include "mail/message_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "process/process.hpp"

namespace pendrel::mail {
namespace {

TEST(MessageFile, AChildReadsItWholeThroughItsDescriptorThree) {
  const std::string message = "From: a\r\n\r\nbody\r\n";
  auto file = MessageFile::create(message);
  ASSERT_TRUE(file) << file.error();
  // The parent's descriptor is close-on-exec: only a child it is handed to
  // gets it, and there as a regular file of the message's size.
  EXPECT_NE(::fcntl(file->fd(), F_GETFD) & FD_CLOEXEC, 0);
  const std::string path(MessageFile::child_path);
  auto out = process::run_process(
      {"sh", "-c", "test -f " + path + " && wc -c < " + path + " && cat " + path},
      {.stdin_data = "", .timeout = std::nullopt, .child_fd3 = file->fd()});
  ASSERT_TRUE(out) << out.error();
  EXPECT_TRUE(out->success()) << out->stderr_bytes;
  EXPECT_EQ(out->stdout_bytes, std::to_string(message.size()) + "\n" + message);

  // Without it, the child has no descriptor 3.
  auto none = process::run_process({"sh", "-c", "test -e " + path});
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->success());
}

TEST(MessageFile, ClosesWithItsOwner) {
  int fd = -1;
  {
    auto file = MessageFile::create("x");
    ASSERT_TRUE(file) << file.error();
    fd = file->fd();
    EXPECT_NE(::fcntl(fd, F_GETFD), -1);
  }
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
}

}  // namespace
}  // namespace pendrel::mail
