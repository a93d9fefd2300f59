// Gathering a large text that the page sends in slices.
#include "shell/text_slices.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace pendrel::shell {
namespace {

std::string whole(SliceAssembler& a, uint64_t id, uint64_t count) {
  auto t = a.take(id, count);
  return t ? std::string(t->view()) : std::string("<none>");
}

TEST(SliceAssembler, PutsTheSlicesTogetherInOrderAndGivesTheTextOnce) {
  SliceAssembler a;
  EXPECT_TRUE(a.add(7, 0, "{\"emails\":"));
  EXPECT_TRUE(a.add(7, 1, std::string("[\"\xc3\xa9\0\",", 7)));
  EXPECT_TRUE(a.add(7, 2, "1]}"));
  EXPECT_EQ(whole(a, 7, 3), std::string("{\"emails\":[\"\xc3\xa9\0\",1]}", 20));
  EXPECT_EQ(a.pending(), 0u);
  EXPECT_EQ(whole(a, 7, 3), "<none>");
}

TEST(SliceAssembler, KeepsTextsOfDifferentIdsApart) {
  SliceAssembler a;
  EXPECT_TRUE(a.add(1, 0, "a"));
  EXPECT_TRUE(a.add(2, 0, "x"));
  EXPECT_TRUE(a.add(1, 1, "b"));
  EXPECT_TRUE(a.add(2, 1, "y"));
  EXPECT_EQ(whole(a, 2, 2), "xy");
  EXPECT_EQ(whole(a, 1, 2), "ab");
}

// Each case: the slices sent as (index, text), then the count the call names.
struct Refused {
  const char* what;
  std::vector<std::pair<uint64_t, std::string>> slices;
  uint64_t count;
  bool refused_at_a_slice;
};

TEST(SliceAssembler, RefusesSlicesOutOfOrderAndCallsThatNameMissingSlices) {
  const std::vector<Refused> cases = {
      {"a slice skipped", {{0, "a"}, {2, "c"}}, 3, true},
      {"a slice sent twice", {{0, "a"}, {1, "b"}, {1, "b"}}, 2, true},
      {"slices backwards", {{0, "a"}, {2, "c"}, {1, "b"}}, 3, true},
      {"no first slice", {{1, "b"}}, 2, true},
      {"the call names more slices than came", {{0, "a"}, {1, "b"}}, 3, false},
      {"the call names fewer slices than came", {{0, "a"}, {1, "b"}}, 1, false},
      {"no slice at all", {}, 0, false},
  };
  for (const auto& c : cases) {
    SliceAssembler a;
    bool refused = false;
    for (const auto& [index, text] : c.slices) refused |= !a.add(5, index, text);
    // A refused slice drops the text at once; a whole one is refused at the call.
    EXPECT_EQ(whole(a, 5, c.count), "<none>") << c.what;
    EXPECT_EQ(a.pending(), 0u) << c.what;
    EXPECT_EQ(refused, c.refused_at_a_slice) << c.what;
  }
}

TEST(SliceAssembler, AFirstSliceStartsTheTextAfresh) {
  // A page reloaded half-way numbers its texts from the start again.
  SliceAssembler a;
  EXPECT_TRUE(a.add(1, 0, "old "));
  EXPECT_TRUE(a.add(1, 1, "half"));
  EXPECT_TRUE(a.add(1, 0, "new"));
  EXPECT_EQ(whole(a, 1, 1), "new");
}

TEST(SliceAssembler, KeepsOnlyTheNewestUnfinishedTexts) {
  SliceAssembler a;
  for (uint64_t id = 1; id <= SliceAssembler::kMaxPending + 2; ++id) EXPECT_TRUE(a.add(id, 0, "t"));
  EXPECT_EQ(a.pending(), SliceAssembler::kMaxPending);
  EXPECT_EQ(whole(a, 1, 1), "<none>");
  EXPECT_EQ(whole(a, 2, 1), "<none>");
  EXPECT_FALSE(a.add(2, 1, "more"));
  EXPECT_EQ(whole(a, SliceAssembler::kMaxPending + 2, 1), "t");
}

}  // namespace
}  // namespace pendrel::shell
