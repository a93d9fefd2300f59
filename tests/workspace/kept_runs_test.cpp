// Saves that send only what changed: the marks and runs are checked against
// the text and the old file, and the real command builds on the file the named
// save wrote, or on nothing.
#include "workspace/kept_runs.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/runtime.hpp"
#include "support/temp_home.hpp"
#include "workspace/workspace_store.hpp"

namespace fs = std::filesystem;
using pendrel::runtime::block_on;
using pendrel::testing::TempHome;
using pendrel::workspace::save_workspace_state;
using pendrel::workspace::SaveOptions;
using pendrel::workspace::splice_pieces;

namespace {

const char* kSubdir = ".local/share/com.kestlesoft.pendrel";

struct SpliceCase {
  const char* name;
  std::string text;
  std::vector<uint64_t> runs;
  uint64_t old_size;
  // The new file with the old one "0123456789", or the start of the error text.
  std::string expected;
  bool fails = false;
};

// What the pieces make of the old file "0123456789".
std::string apply(const std::vector<pendrel::workspace::SplicePiece>& pieces) {
  const std::string old = "0123456789";
  std::string out;
  for (const auto& p : pieces) {
    out += p.text;
    if (p.kept) out += old.substr(p.offset, p.length);
  }
  return out;
}

class SpliceTable : public ::testing::TestWithParam<SpliceCase> {};

TEST_P(SpliceTable, PutsEachRunInItsMarkOrRefuses) {
  const auto& c = GetParam();
  auto pieces = splice_pieces(c.text, c.runs, c.old_size);
  if (c.fails) {
    ASSERT_FALSE(pieces);
    EXPECT_EQ(pieces.error().rfind(c.expected, 0), 0u) << pieces.error();
  } else {
    ASSERT_TRUE(pieces) << pieces.error();
    EXPECT_EQ(apply(*pieces), c.expected);
  }
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Cases, SpliceTable,
    ::testing::Values(
        SpliceCase{"NoRunsIsTheTextAlone", "[1,2]", {}, 10, "[1,2]"},
        SpliceCase{"RunsInOrder", "[\0,x,\0]"s, {0, 3, 7, 3}, 10, "[012,x,789]"},
        SpliceCase{"MarksSideBySide", "\0\0"s, {5, 5, 0, 5}, 10, "5678901234"},
        SpliceCase{"EmptyRun", "a\0b"s, {10, 0}, 10, "ab"},
        SpliceCase{"WholeFile", "\0"s, {0, 10}, 10, "0123456789"},
        SpliceCase{"RunPastTheEnd", "\0"s, {8, 3}, 10, "A kept run lies outside", true},
        SpliceCase{"OffsetPastTheEnd", "\0"s, {11, 0}, 10, "A kept run lies outside", true},
        SpliceCase{"LengthThatWraps", "\0"s, {1, UINT64_MAX}, 10, "A kept run lies outside", true},
        SpliceCase{"MoreRunsThanMarks", "\0"s, {0, 1, 2, 1}, 10, "The save names more", true},
        SpliceCase{"MoreMarksThanRuns", "\0\0"s, {0, 1}, 10, "The save marks more", true},
        SpliceCase{"HalfAPair", "\0"s, {0}, 10, "The kept runs are not", true}),
    [](const auto& info) { return info.param.name; });

SaveOptions named(std::string id) { return SaveOptions{std::move(id), std::nullopt, std::nullopt}; }

SaveOptions building_on(std::string from, std::vector<uint64_t> runs, std::string id = "") {
  return SaveOptions{id.empty() ? std::nullopt : std::optional<std::string>(std::move(id)),
                     std::move(from), std::move(runs)};
}

std::vector<std::string> strays(const fs::path& dir) {
  return pendrel::testing::entry_names(
      dir, [](const std::string& name) { return name != "workspace.json"; });
}

// Records large enough that a run spans many copy steps.
const std::string kA(3 << 20, 'a'), kB(1 << 20, 'b'), kC(2 << 20, 'c');

TEST(KeptRuns, EachSaveBuildsOnTheFileThePreviousOneWrote) {
  TempHome home;
  const auto file = home.path() / kSubdir / "workspace.json";
  const std::string first = "{\"emails\":[" + kA + "," + kB + "," + kC + "]}";
  ASSERT_TRUE(block_on(save_workspace_state(first, named("s1"))));
  const uint64_t a_at = 11, b_at = a_at + kA.size() + 1, c_at = b_at + kB.size() + 1;

  // The middle record changed: the other two are kept.
  auto second = block_on(save_workspace_state(
      "{\"emails\":[\0,\"x\",\0]}"s, building_on("s1", {a_at, kA.size(), c_at, kC.size()}, "s2")));
  ASSERT_TRUE(second) << second.error();
  const std::string expected = "{\"emails\":[" + kA + ",\"x\"," + kC + "]}";
  EXPECT_EQ(pendrel::testing::read_file(file), expected);

  // And the next builds on that one: a record in front, the rest kept whole.
  ASSERT_TRUE(block_on(save_workspace_state("{\"emails\":[\"new\",\0"s,
                                            building_on("s2", {11, expected.size() - 11}, "s3"))));
  EXPECT_EQ(pendrel::testing::read_file(file), "{\"emails\":[\"new\"," + expected.substr(11));
  EXPECT_TRUE(strays(file.parent_path()).empty());
}

TEST(KeptRuns, ASaveThatCannotBuildOnTheFileWritesNothing) {
  TempHome home;
  const auto file = home.path() / kSubdir / "workspace.json";
  const std::string stored = "{\"emails\":[" + kB + "]}";
  // Each case starts from a save named "base" of `stored`; `meddle` then does
  // what happened since; the save that keeps a run of it must be refused.
  struct Case {
    const char* what;
    std::function<void()> meddle;
    SaveOptions options;
  };
  const std::vector<uint64_t> run{11, kB.size()};
  const std::vector<Case> cases = {
      {"another save's id", [] {}, building_on("other", run)},
      {"no id", [] {}, SaveOptions{std::nullopt, std::nullopt, run}},
      {"the file replaced by another program",
       [&] {
         const auto aside = file.parent_path() / "aside";
         pendrel::testing::write_file(aside, stored);
         fs::rename(aside, file);
       },
       building_on("base", run)},
      {"the file written over in place",
       [&] {
         // The same length, so only the time tells.
         usleep(20'000);
         pendrel::testing::write_file(file, "{\"emails\":[" + std::string(kB.size(), 'z') + "]}");
       },
       building_on("base", run)},
      {"a run past the file's end", [] {}, building_on("base", {11, kB.size() + 100})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(block_on(save_workspace_state(stored, named("base"))));
    c.meddle();
    const std::string before = pendrel::testing::read_file(file);
    auto refused = block_on(save_workspace_state("{\"emails\":[\0]}"s, c.options));
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("othing was written"), std::string::npos) << refused.error();
    EXPECT_EQ(pendrel::testing::read_file(file), before);
    EXPECT_TRUE(strays(file.parent_path()).empty());
  }
}

TEST(KeptRuns, APlainSaveStoresNulBytesAsTheyCame) {
  TempHome home;
  const std::string text = "a\0b\0"s;
  ASSERT_TRUE(block_on(save_workspace_state(text, named("n"))));
  EXPECT_EQ(pendrel::testing::read_file(home.path() / kSubdir / "workspace.json"), text);
}

}  // namespace
