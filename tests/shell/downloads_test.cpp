// Where a download of the page is saved: a plain file name in the Downloads folder,
// never over a file that is already there.
#include <gtest/gtest.h>

#include <set>

#include "shell/shell_impl.hpp"

namespace pendrel::shell {
namespace {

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

}  // namespace
}  // namespace pendrel::shell
