// The secrets file's strict reading, its rewrite form and entry removal, the
// token-set text and the failure sentence of a refused secret-tool run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "credentials/secret_store.hpp"
#include "credentials/secret_tool.hpp"
#include "credentials/secrets_file.hpp"
#include "support/temp_home.hpp"

namespace {

namespace fs = std::filesystem;
using pendrel::credentials::format_secrets_text;
using pendrel::credentials::OAuthToken;
using pendrel::credentials::parse_secrets_text;
using pendrel::credentials::remove_secrets_file_entry;
using pendrel::credentials::SecretsMap;
using pendrel::testing::entry_names;
using pendrel::testing::read_file;
using pendrel::testing::TempDir;
using pendrel::testing::write_file;

// One parse case: the text handed to parse_secrets_text and the map it must yield, where nullopt
// means the whole text is refused rather than partly read.
struct ParseCase {
  const char* name;
  std::string text;
  std::optional<SecretsMap> expected;
};

class SecretsFileParse : public ::testing::TestWithParam<ParseCase> {};

// Comparing the optionals directly means that "refused" and "read as an empty map" count as
// different results, so the EmptyObject and Empty cases check opposite outcomes.
TEST_P(SecretsFileParse, AcceptsOnlyOneObjectOfStrings) {
  EXPECT_EQ(parse_secrets_text(GetParam().text), GetParam().expected);
}

// The name lambda turns each case's name into the test's suffix, so every name must be unique and
// a valid gtest identifier.
INSTANTIATE_TEST_SUITE_P(
    Texts, SecretsFileParse,
    ::testing::Values(
        ParseCase{"Plain", R"({"a":"one","b":"  "})", SecretsMap{{"a", "one"}, {"b", "  "}}},
        ParseCase{"EmptyObject", "{}", SecretsMap{}},
        ParseCase{"LastDuplicateWins", R"({"a":"1","b":"x","a":"2"})",
                  SecretsMap{{"a", "2"}, {"b", "x"}}},
        ParseCase{"WhiteSpaceAround", " \n{\"a\":\"1\"}\r\n\t ", SecretsMap{{"a", "1"}}},
        ParseCase{"EscapesAndUnicode", R"({"\u00e9t\u00e9":"a\"b\\c","k":"\ud83d\ude00"})",
                  SecretsMap{{"\xC3\xA9t\xC3\xA9", "a\"b\\c"}, {"k", "\xF0\x9F\x98\x80"}}},
        // A member that is no string is skipped; the others still count.
        ParseCase{"NumberValue", R"({"a":"1","b":2})", SecretsMap{{"a", "1"}}},
        ParseCase{"NullValue", R"({"a":null})", SecretsMap{}},
        ParseCase{"ObjectValue", R"({"a":{"b":"c"},"d":"e"})", SecretsMap{{"d", "e"}}},
        ParseCase{"TrailingText", R"({"a":"1"} x)", std::nullopt},
        ParseCase{"SecondObject", R"({"a":"1"}{})", std::nullopt},
        ParseCase{"Array", R"(["a"])", std::nullopt}, ParseCase{"String", R"("a")", std::nullopt},
        ParseCase{"Empty", "", std::nullopt}, ParseCase{"Truncated", R"({"a":"1")", std::nullopt},
        ParseCase{"InvalidUtf8", "{\"a\":\"\xFF\"}", std::nullopt},
        ParseCase{"LoneSurrogate", R"({"a":"\ud800"})", std::nullopt},
        ParseCase{"ByteOrderMark", "\xEF\xBB\xBF{\"a\":\"1\"}", std::nullopt},
        ParseCase{"Comment", "{\"a\":\"1\"} // c", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SecretsFileFormat, WritesOneEntryPerLineWithStandardEscapes) {
  SecretsMap map{{"a", "x"}, {"b\"q", "\xC3\xA9\n\t\x01"}};
  EXPECT_EQ(format_secrets_text(map),
            "{\n  \"a\": \"x\",\n  \"b\\\"q\": \"\xC3\xA9\\n\\t\\u0001\"\n}");
  // The written form must read back to the same map, so a rewrite never loses or alters an entry.
  EXPECT_EQ(parse_secrets_text(format_secrets_text(map)), map);
  // An empty map is written as "{}" with no line breaks, unlike the one-entry form below.
  EXPECT_EQ(format_secrets_text({}), "{}");
  EXPECT_EQ(format_secrets_text({{"only", "1"}}), "{\n  \"only\": \"1\"\n}");
}

// Each test gets a fresh TempDir, so the secrets file and any leftovers start absent.
class SecretsFileRemoval : public ::testing::Test {
 protected:
  fs::path file() const { return dir_.path() / ".secrets.json"; }
  // Everything in the directory apart from the secrets file itself.
  std::vector<std::string> strays() const {
    // A non-empty answer means a rewrite left a second file behind in the directory.
    return entry_names(dir_.path(),
                       [](const std::string& name) { return name != ".secrets.json"; });
  }
  TempDir dir_;
};

// The file starts as mode 0644 and must end owner-only, and the quote escaped in "c" must survive
// the rewrite.
TEST_F(SecretsFileRemoval, DropsTheEntryKeepsTheRestAndMakesTheFileOwnerOnly) {
  write_file(file(), R"({"a":"one","b":"two","c":"th\"ree"})", 0644);
  ASSERT_TRUE(remove_secrets_file_entry(file(), "b").has_value());
  EXPECT_EQ(read_file(file()), "{\n  \"a\": \"one\",\n  \"c\": \"th\\\"ree\"\n}");
  // Masking with perms::all compares only the permission bits and ignores any others the status
  // reports.
  EXPECT_EQ(fs::status(file()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(strays().empty());

  // Removing the last two entries leaves the empty-map form "{}" rather than deleting the file.
  ASSERT_TRUE(remove_secrets_file_entry(file(), "a").has_value());
  ASSERT_TRUE(remove_secrets_file_entry(file(), "c").has_value());
  EXPECT_EQ(read_file(file()), "{}");
}

// The "number value" case counts as having no entry because "gone" maps to 1, not a string. The
// "trailing text" case is malformed, so it is read as nothing.
TEST_F(SecretsFileRemoval, WritesNothingWithoutAnEntryForTheId) {
  struct Case {
    const char* name;
    std::optional<std::string> content;  // nullopt: no file
  };
  for (const auto& c :
       {Case{"other ids only", R"({"a":"one"})"}, Case{"empty entry of another id", R"({"a":""})"},
        Case{"number value", R"({"gone":1,"n":"x"})"},
        Case{"trailing text", R"({"gone":"x"} tail)"}, Case{"no file", {}}}) {
    SCOPED_TRACE(c.name);
    // Each case starts from no file, so the "no file" case really has none and earlier cases
    // cannot leak into later ones.
    fs::remove(file());
    if (c.content) write_file(file(), *c.content, 0644);
    struct stat before {};
    ::stat(file().c_str(), &before);
    // In the "no file" case the stat above fails and before stays zeroed, which is why it is
    // compared only when content exists.
    ASSERT_TRUE(remove_secrets_file_entry(file(), "gone").has_value());
    // With no file to read, removal must succeed without creating one.
    if (!c.content) {
      EXPECT_FALSE(fs::exists(file()));
      continue;
    }
    struct stat after {};
    ASSERT_EQ(::stat(file().c_str(), &after), 0);
    EXPECT_EQ(read_file(file()), *c.content);
    // An unchanged inode and mode show the file was neither replaced nor re-permissioned, not just
    // given the same text.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 0777, 0644u);
    EXPECT_TRUE(strays().empty());
  }
}

// Writing past RLIMIT_FSIZE fails with an error and also raises SIGXFSZ, which would end the test
// process, so the signal is ignored around the call. The rewrite {"a": ...} is far longer than the
// 8-byte limit.
TEST_F(SecretsFileRemoval, FailedWriteAnswersTheOsErrorAndLeavesTheOldFile) {
  const std::string original = R"({"a":"a long enough secret value","b":"another long value"})";
  write_file(file(), original, 0600);
  // A file-size limit below the rewrite's length makes the write itself fail.
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &old);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 8;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The limit and signal handler are restored before any assertion, so a failing check cannot
  // leave them in place for later tests.
  auto r = remove_secrets_file_entry(file(), "b");
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::sigaction(SIGXFSZ, &old, nullptr);

  ASSERT_FALSE(r.has_value());
  // The error is the OS message followed by "(os error N)".
  EXPECT_EQ(r.error(), "File too large (os error 27)");
  EXPECT_EQ(read_file(file()), original);
  EXPECT_TRUE(strays().empty());
}

// A link at the file's name is not followed: what it points to is neither
// read as secrets nor written, and the link stays as it is.
TEST_F(SecretsFileRemoval, ALinkAtThePathIsNeitherReadNorWrittenThrough) {
  const fs::path target = dir_.path() / "elsewhere.json";
  const std::string content = R"({"a":"one","b":"two"})";
  write_file(target, content, 0644);
  fs::create_symlink(target, file());
  // Loading through the link yields no entries even though the target holds two.
  EXPECT_TRUE(pendrel::credentials::load_secrets_file(file()).empty());
  ASSERT_TRUE(remove_secrets_file_entry(file(), "a").has_value());
  EXPECT_TRUE(fs::is_symlink(file()));
  EXPECT_EQ(read_file(target), content);
}

// Every lookup reads the whole file: one past the bound is not read at all.
TEST_F(SecretsFileRemoval, AFileAboveTheSizeBoundCountsAsEmpty) {
  // Head is 18 characters and tail is 2, so the first file has 1048556 padding bytes and totals
  // exactly 1 << 20; the second is one byte longer.
  const std::string head = R"({"a":"one","pad":")", tail = "\"}";
  write_file(file(), head + std::string((1 << 20) - head.size() - tail.size(), 'x') + tail);
  EXPECT_EQ(pendrel::credentials::load_secrets_file(file()).at("a"), "one");
  write_file(file(), head + std::string((1 << 20) - head.size() - tail.size() + 1, 'x') + tail);
  EXPECT_TRUE(pendrel::credentials::load_secrets_file(file()).empty());
  const std::string before = read_file(file());
  // The over-bound file reads as empty, so there is no "a" to remove and the file stays byte for
  // byte the same.
  ASSERT_TRUE(remove_secrets_file_entry(file(), "a").has_value());
  EXPECT_EQ(read_file(file()), before);
}

TEST_F(SecretsFileRemoval, AbsentDirectoryIsLeftAbsent) {
  auto r = remove_secrets_file_entry(dir_.path() / "missing" / ".secrets.json", "a");
  // Nothing to read means nothing to remove: no error, no directory made.
  EXPECT_TRUE(r.has_value());
  EXPECT_FALSE(fs::exists(dir_.path() / "missing"));
}

TEST_F(SecretsFileRemoval, SomethingOtherThanAFileAtThePathCountsAsEmpty) {
  // A FIFO at the path must read as empty and be left as a FIFO by removal.
  ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
  // Opening a FIFO for reading would wait for a writer; this must not.
  EXPECT_TRUE(pendrel::credentials::load_secrets_file(file()).empty());
  EXPECT_TRUE(remove_secrets_file_entry(file(), "a").has_value());
  EXPECT_TRUE(fs::is_fifo(file()));
  fs::remove(file());
  // A directory at the path is likewise treated as empty and left in place.
  fs::create_directory(file());
  EXPECT_TRUE(pendrel::credentials::load_secrets_file(file()).empty());
  EXPECT_TRUE(remove_secrets_file_entry(file(), "a").has_value());
  EXPECT_TRUE(fs::is_directory(file()));
}

TEST_F(SecretsFileRemoval, ConcurrentRemovalsLoseNoUpdate) {
  SecretsMap map{{"keep", "k"}};
  // This gives 41 entries, "keep" plus id0 through id39.
  for (int i = 0; i < 40; ++i) map["id" + std::to_string(i)] = "secret" + std::to_string(i);
  write_file(file(), format_secrets_text(map), 0600);
  // Each thread drops its own entries; unserialised rewrites would bring
  // entries back that another thread had already dropped.
  std::vector<std::thread> threads;
  // Thread t removes every id whose index leaves remainder t when divided by 4, so the four
  // threads cover all 40 ids with 10 each and no overlap.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = t; i < 40; i += 4)
        EXPECT_TRUE(remove_secrets_file_entry(file(), "id" + std::to_string(i)).has_value());
    });
  for (auto& th : threads) th.join();
  // Only "keep" may remain; any other id here is an update that a concurrent rewrite undid.
  EXPECT_EQ(read_file(file()), "{\n  \"keep\": \"k\"\n}");
  EXPECT_TRUE(strays().empty());
}

struct TokenCase {
  const char* name;
  // Members in order are access token, refresh token, client id and client secret, the last three
  // optional, as the cases show.
  OAuthToken token;
  std::string expected;
};

class TokenSetText : public ::testing::TestWithParam<TokenCase> {};

TEST_P(TokenSetText, IsCompactInFixedOrderWithoutAbsentMembers) {
  EXPECT_EQ(pendrel::credentials::token_set_text(GetParam().token), GetParam().expected);
}

// Absent optionals are left out, while an empty access token is still written as "". The escaped
// quote and newline show the value is JSON-escaped.
INSTANTIATE_TEST_SUITE_P(
    Tokens, TokenSetText,
    ::testing::Values(
        TokenCase{"AccessOnly", {"at", {}, {}, {}}, R"({"accessToken":"at"})"},
        TokenCase{
            "All",
            {"at", "rt", "cid", "cs"},
            R"({"accessToken":"at","refreshToken":"rt","clientId":"cid","clientSecret":"cs"})"},
        TokenCase{"Gaps", {"at", {}, {}, "cs"}, R"({"accessToken":"at","clientSecret":"cs"})"},
        TokenCase{"EmptyAndEscaped",
                  {"", "r\"\n", {}, {}},
                  R"({"accessToken":"","refreshToken":"r\"\n"})"}),
    [](const auto& info) { return std::string(info.param.name); });

// Leading and trailing whitespace, including newlines, is trimmed from the error output. A byte
// that is not valid UTF-8 is replaced rather than passed through.
TEST(RefusedText, IsTheTrimmedErrorOutputOrASentenceWithTheStatus) {
  pendrel::process::ProcessOutput out;
  out.exited = true;
  out.exit_code = 1;
  out.stderr_bytes = " \n secret-tool: Cannot create an item in a locked collection\n";
  EXPECT_EQ(pendrel::credentials::refused_text(out),
            "secret-tool: Cannot create an item in a locked collection");
  out.stderr_bytes = "bad \xFF byte\n";
  EXPECT_EQ(pendrel::credentials::refused_text(out), "bad \xEF\xBF\xBD byte");
  // Output that trims to nothing falls back to the sentence, here with exit status 3.
  out.stderr_bytes = " \n";
  out.exit_code = 3;
  EXPECT_EQ(pendrel::credentials::refused_text(out),
            "The desktop secret service refused the operation (exit status 3).");
  // Once exited is false the sentence names the signal instead of the exit status.
  out.exited = false;
  out.signal = 9;
  EXPECT_EQ(pendrel::credentials::refused_text(out),
            "The desktop secret service refused the operation (secret-tool ended by signal 9).");
}

}  // namespace
