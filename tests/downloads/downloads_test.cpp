// Where a file of the page is saved: a plain file name in the Downloads folder, never
// over a file that is already there; and the command that writes it there.
#include "downloads/downloads.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace pendrel::downloads {
namespace {

namespace fs = std::filesystem;

std::string destination(const std::string& suggested, std::set<std::string> taken = {}) {
  return download_destination("/home/u/Downloads", suggested,
                              [&](const std::string& p) { return taken.count(p) > 0; });
}

TEST(DownloadDestination, KeepsThePlainSuggestedName) {
  EXPECT_EQ(destination("Inês_Ferreira.vcf"), "/home/u/Downloads/Inês_Ferreira.vcf");
}

TEST(DownloadDestination, NumbersANameThatIsTaken) {
  EXPECT_EQ(destination("Ann_Lee.vcf", {"/home/u/Downloads/Ann_Lee.vcf"}),
            "/home/u/Downloads/Ann_Lee (2).vcf");
  EXPECT_EQ(destination("Ann_Lee.vcf",
                        {"/home/u/Downloads/Ann_Lee.vcf", "/home/u/Downloads/Ann_Lee (2).vcf"}),
            "/home/u/Downloads/Ann_Lee (3).vcf");
  EXPECT_EQ(destination("notes", {"/home/u/Downloads/notes"}), "/home/u/Downloads/notes (2)");
}

TEST(DownloadDestination, NeverLeavesTheFolderOrHidesTheFile) {
  EXPECT_EQ(destination("../../.bashrc"), "/home/u/Downloads/bashrc");
  EXPECT_EQ(destination("a/b/c.vcf"), "/home/u/Downloads/c.vcf");
  EXPECT_EQ(destination(""), "/home/u/Downloads/download");
  EXPECT_EQ(destination(".."), "/home/u/Downloads/download");
}

TEST(DownloadDestination, MakesAnyNameOneShortPlainFileName) {
  EXPECT_EQ(destination("Line\nbreak\t.vcf"), "/home/u/Downloads/Line_break_.vcf");
  const std::string longest = destination(std::string(300, 'x') + ".vcf");
  EXPECT_EQ(fs::path(longest).filename().string(), std::string(255 - 8 - 4, 'x') + ".vcf");
  // Two-byte characters are never cut in half.
  std::string wide;
  for (int i = 0; i < 200; ++i) wide += "é";
  const std::string name = fs::path(destination(wide + ".vcf")).filename().string();
  EXPECT_LE(name.size(), 255u);
  EXPECT_EQ(name.substr(name.size() - 4), ".vcf");
  EXPECT_EQ((name.size() - 4) % 2, 0u);
}

class WriteNewDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/pendrel-downloads-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
  }
  void TearDown() override { fs::remove_all(root); }
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  fs::path root;
};

TEST_F(WriteNewDownload, CreatesTheFolderAndNumbersEachFurtherFile) {
  const fs::path dir = root / "Downloads" / "deeper";
  auto first = write_new_download(dir.string(), "Plain_Person.vcf", "one");
  auto second = write_new_download(dir.string(), "Plain_Person.vcf", "two");
  ASSERT_TRUE(first.has_value()) << first.error();
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_EQ(*first, (dir / "Plain_Person.vcf").string());
  EXPECT_EQ(*second, (dir / "Plain_Person (2).vcf").string());
  EXPECT_EQ(read(*first), "one");
  EXPECT_EQ(read(*second), "two");
}

TEST_F(WriteNewDownload, NeverWritesThroughALinkThatHoldsTheName) {
  const fs::path outside = root / "outside.txt";
  std::ofstream(outside) << "keep";
  fs::create_symlink(outside, root / "card.vcf");
  auto written = write_new_download(root.string(), "card.vcf", "new");
  ASSERT_TRUE(written.has_value()) << written.error();
  EXPECT_EQ(*written, (root / "card (2).vcf").string());
  EXPECT_EQ(read(outside), "keep");
}

TEST_F(WriteNewDownload, AFileInThePlaceOfTheFolderAnswersTheOsError) {
  std::ofstream(root / "file") << "x";
  auto refused = write_new_download((root / "file").string(), "a.vcf", "x");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "Not a directory (os error 20)");
  EXPECT_EQ(read(root / "file"), "x");
}

}  // namespace
}  // namespace pendrel::downloads
