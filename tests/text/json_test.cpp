// The compact JSON writer gives the library's own compact text, byte for byte,
// invalid UTF-8 replaced, for every kind of value an answer or a file holds.
#include "text/json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using pendrel::Json;

std::string library_text(const Json& j) {
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

TEST(CompactJson, WritesWhatTheLibraryWrites) {
  const std::string texts[] = {
      "",
      "plain words",
      "quote \" backslash \\ slash / del \x7f",
      std::string("nul \0 inside", 12),
      "\b\t\n\f\r\x01\x1f\x0b",
      "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xef\xbf\xbf \xf4\x8f\xbf\xbf",
      "a\xffz",
      "\xe2\x82",          // cut off at the end
      "\xe2\x82z",         // cut off before a plain byte
      "\xc0\xaf",          // overlong
      "\xe0\x9f\xbf",      // overlong three-byte form
      "\xed\xa0\x80",      // surrogate
      "\xf4\x90\x80\x80",  // past U+10FFFF
      "\xf0\x8f\xbf\xbf",  // overlong four-byte form
      "\x80 lone continuation",
      "ok \xc3\xa9 then \xc3 bad \"quoted\"\n",
  };
  for (const auto& t : texts) {
    EXPECT_EQ(pendrel::to_compact_json(Json(t)), library_text(Json(t))) << t;
    Json keyed = Json::object();
    keyed[t] = t;
    EXPECT_EQ(pendrel::to_compact_json(keyed), library_text(keyed)) << t;
  }
  Json record = Json::parse(R"({"id":"imap-7","to":["a@x.test","b@x.test"],"cc":[],
      "empty":{},"is_read":false,"flag":true,"none":null,"count":42,"below":-17,
      "big":18446744073709551615,"least":-9223372036854775808,"ratio":0.1,"whole":3.0,
      "tiny":1e-300,"nested":[[1,[2,{"k":"v"}]],{}]})");
  record["zebra first"] = "insertion order is kept";
  EXPECT_EQ(pendrel::to_compact_json(record), library_text(record));
  EXPECT_EQ(pendrel::to_compact_json(Json(std::nan(""))), library_text(Json(std::nan(""))));
}

TEST(CompactJson, WritesAnyBytesAsTheLibraryDoes) {
  // Texts weighted towards the bytes where UTF-8 goes wrong, so that every
  // kind of cut, overlong and stray byte turns up.
  std::mt19937 rng(45);
  const unsigned char picks[] = {'a',  '"',  '\\', 0x00, 0x1f, 0x7f, 0x80, 0x9f, 0xa0, 0xbf,
                                 0xc0, 0xc2, 0xdf, 0xe0, 0xed, 0xef, 0xf0, 0xf4, 0xf5, 0xff};
  for (int round = 0; round < 20000; ++round) {
    std::string t(rng() % 12, '\0');
    for (auto& c : t) c = static_cast<char>(rng() % 3 ? picks[rng() % sizeof picks] : rng() % 256);
    ASSERT_EQ(pendrel::to_compact_json(Json(t)), library_text(Json(t))) << round;
  }
}

}  // namespace
