#include "mail/message_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "support/temp_home.hpp"

namespace pendrel::mail {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

TEST(MessageFile, IsCreatedOwnerOnlyAndRemovedWithItsOwner) {
  TempDir dir;
  std::string path;
  {
    auto file = MessageFile::create(dir.path().string(), 1760000000, "From: a\r\n\r\nbody\r\n");
    ASSERT_TRUE(file) << file.error();
    path = file->path();
    EXPECT_EQ(path, (dir.path() / "pendrel-msg-1760000000.eml").string());
    EXPECT_EQ(read_file(path), "From: a\r\n\r\nbody\r\n");
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
  }
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(MessageFile, TakesAnotherNameWhenTheFirstIsTakenAndLeavesTheOtherFileAlone) {
  TempDir dir;
  const auto first = dir.path() / "pendrel-msg-7.eml";
  write_file(first, "someone else's");
  auto a = MessageFile::create(dir.path().string(), 7, "mine A");
  auto b = MessageFile::create(dir.path().string(), 7, "mine B");
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->path(), first.string());
  EXPECT_NE(a->path(), b->path());
  EXPECT_EQ(read_file(a->path()), "mine A");
  EXPECT_EQ(read_file(b->path()), "mine B");
  EXPECT_EQ(read_file(first), "someone else's");
}

TEST(MessageFile, NeverWritesThroughAPlantedLink) {
  TempDir dir, elsewhere;
  const auto target = elsewhere.path() / "victim";
  write_file(target, "keep me");
  const auto link = dir.path() / "pendrel-msg-9.eml";
  fs::create_symlink(target, link);
  const auto dangling = dir.path() / "pendrel-msg-9-1.eml";
  fs::create_symlink(elsewhere.path() / "not-there", dangling);
  {
    auto file = MessageFile::create(dir.path().string(), 9, "message");
    ASSERT_TRUE(file) << file.error();
    EXPECT_NE(file->path(), link.string());
    EXPECT_NE(file->path(), dangling.string());
    EXPECT_FALSE(fs::is_symlink(file->path()));
    EXPECT_EQ(read_file(file->path()), "message");
  }
  EXPECT_EQ(read_file(target), "keep me");
  EXPECT_FALSE(fs::exists(elsewhere.path() / "not-there"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_symlink(dangling));
}

TEST(MessageFile, MissingDirectoryGivesTheSystemsErrorText) {
  TempDir dir;
  auto file = MessageFile::create((dir.path() / "absent").string(), 1, "x");
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace pendrel::mail
