// Gathering a large text that the page sends in slices.
#include "shell/text_slices.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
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

TEST(SliceAssembler, PutsASliceGivenInPartsTogetherInOrder) {
  SliceAssembler a;
  const std::vector<std::string_view> first = {"{\"emails\":[", "", "{\"id\":\"a\"}"};
  const std::vector<std::string_view> second = {",", "{\"id\":\"b\"}]}"};
  EXPECT_TRUE(a.add(3, 0, first));
  EXPECT_TRUE(a.add(3, 1, second));
  EXPECT_EQ(whole(a, 3, 2), "{\"emails\":[{\"id\":\"a\"},{\"id\":\"b\"}]}");
}

TEST(SliceAssembler, GathersTextsOfManyMegabytesWholeWhileTwoGrowSideBySide) {
  // Uneven slices past several growths of the buffer, two texts interleaved so
  // each one's mapping moves while the other's is live; an empty text as well.
  SliceAssembler a;
  std::string expected_a, expected_b;
  for (uint64_t i = 0; i < 24; ++i) {
    std::string slice_a(300'000 + i * 7'919, static_cast<char>('a' + i % 26));
    slice_a.back() = static_cast<char>('0' + i % 10);
    std::string slice_b(1 + i * 52'361, static_cast<char>('A' + i % 26));
    expected_a += slice_a;
    expected_b += slice_b;
    ASSERT_TRUE(a.add(1, i, slice_a));
    ASSERT_TRUE(a.add(2, i, slice_b));
  }
  EXPECT_TRUE(a.add(3, 0, ""));
  auto text_a = a.take(1, 24);
  ASSERT_TRUE(text_a);
  EXPECT_EQ(text_a->size, expected_a.size());
  EXPECT_TRUE(text_a->view() == expected_a);
  EXPECT_TRUE(whole(a, 2, 24) == expected_b);
  EXPECT_EQ(whole(a, 3, 1), "");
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

namespace pendrel::shell {
namespace {

std::vector<std::string> all_slices(SliceStore& store, uint64_t id, uint64_t count) {
  std::vector<std::string> out;
  for (uint64_t i = 0; i < count; ++i) {
    auto s = store.slice(id, i);
    if (!s) break;
    out.push_back(*s);
  }
  return out;
}

TEST(SliceStore, CutsATextOnlyBetweenWholeUtf8Sequences) {
  SliceStore store(8);
  // Two-, three- and four-byte sequences across every cut.
  const std::string text =
      "abcdefg\xc3\xa9xyzuvw\xe2\x82\xac"
      "12345\xf0\x9f\x98\x80"
      "end";
  auto [id, count] = store.put(text);
  const auto slices = all_slices(store, id, count);
  ASSERT_EQ(slices.size(), count);
  std::string joined;
  for (const auto& s : slices) {
    EXPECT_LE(s.size(), 8u);
    EXPECT_FALSE(s.empty());
    // No slice starts inside a sequence.
    EXPECT_NE(static_cast<unsigned char>(s[0]) & 0xC0, 0x80) << s;
    joined += s;
  }
  EXPECT_EQ(joined, text);
  EXPECT_EQ(store.pending(), 0u);
}

TEST(SliceStore, DropsATextAfterItsLastSliceAndRefusesWhatItDoesNotHold) {
  SliceStore store(4);
  auto [a, a_count] = store.put("0123456789");
  auto [b, b_count] = store.put("abcd");
  EXPECT_NE(a, b);
  EXPECT_EQ(a_count, 3u);
  EXPECT_EQ(b_count, 1u);
  EXPECT_FALSE(store.slice(a, 3));
  EXPECT_FALSE(store.slice(a + b + 1, 0));
  EXPECT_EQ(store.slice(b, 0), "abcd");
  EXPECT_FALSE(store.slice(b, 0));
  // Slices may be fetched again until the last one is out.
  EXPECT_EQ(store.slice(a, 1), "4567");
  EXPECT_EQ(store.slice(a, 0), "0123");
  EXPECT_EQ(store.slice(a, 2), "89");
  EXPECT_FALSE(store.slice(a, 0));
  store.put("left over");
  store.clear();
  EXPECT_EQ(store.pending(), 0u);
}

}  // namespace
}  // namespace pendrel::shell
