#include "credentials/link_opener.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "runtime/runtime.hpp"
#include "support/stub_bin/stub_log.hpp"
#include "support/temp_home.hpp"

namespace pendrel::credentials {
namespace {

TEST(LinkOpener, AcceptsOnlyWebAndMailLinks) {
  for (const char* link : {"http://", "https://example.com", "mailto:someone@example.com"})
    EXPECT_TRUE(is_openable_link(link)) << link;
  for (const char* link :
       {"HTTPS://example.com", "Mailto:someone@example.com", "file:///etc/passwd",
        "javascript:alert(1)", "", "http:/x", " https://example.com", "ftp://example.com"})
    EXPECT_FALSE(is_openable_link(link)) << link;
}

TEST(LinkOpener, RefusedLinkStartsNothing) {
  testing::StubPrograms stubs;
  for (const char* url : {"HTTPS://example.com", "file:///etc/passwd", "", "  \t"}) {
    auto answer = runtime::block_on(open_external_url(url));
    ASSERT_FALSE(answer.has_value()) << url;
    EXPECT_EQ(answer.error(), "Unsupported URL protocol");
  }
  // A valid link afterwards proves the stand-in would have logged a start.
  ASSERT_TRUE(runtime::block_on(open_external_url("mailto:a@example.com")).has_value());
  auto calls = stubs.wait_for_calls(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]["argv"], nlohmann::json::array({"mailto:a@example.com"}));
}

TEST(LinkOpener, TrimmedLinkReachesXdgOpenAsOneArgument) {
  testing::StubPrograms stubs;
  auto answer =
      runtime::block_on(open_external_url(" \u00a0https://example.com/a b?x=1&y=$(id)\n"));
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(*answer, Json(true));
  ASSERT_TRUE(runtime::block_on(open_external_url("http://")).has_value());
  auto calls = stubs.wait_for_calls(2);
  ASSERT_EQ(calls.size(), 2u);
  std::vector<nlohmann::json> argvs = {calls[0]["argv"], calls[1]["argv"]};
  EXPECT_THAT(argvs, ::testing::UnorderedElementsAre(
                         nlohmann::json::array({"https://example.com/a b?x=1&y=$(id)"}),
                         nlohmann::json::array({"http://"})));
}

TEST(LinkOpener, MissingXdgOpenGivesTheSystemError) {
  testing::TempDir empty("pendrel-nobin");
  testing::ScopedEnv path("PATH", empty.path().string());
  auto answer = runtime::block_on(open_external_url("https://example.com"));
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace pendrel::credentials
