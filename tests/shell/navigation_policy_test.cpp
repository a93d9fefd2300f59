// Where the web view may go: every frame stays on the page, and a user's click on a
// web or mail link is opened outside instead.
#include "shell/navigation_policy.hpp"

#include <gtest/gtest.h>

namespace pendrel::shell {
namespace {

constexpr std::string_view kOrigin = "pendrel://app";

struct Case {
  const char* name;
  NavigationRequest request;
  NavigationVerdict verdict;
};

NavigationRequest click(std::string uri) { return {std::move(uri), true, true, false}; }
NavigationRequest load(std::string uri) { return {std::move(uri), false, false, false}; }
NavigationRequest popup(std::string uri, bool by_user) {
  return {std::move(uri), by_user, by_user, true};
}

class Policy : public testing::TestWithParam<Case> {};

TEST_P(Policy, Decides) {
  EXPECT_EQ(decide_navigation(GetParam().request, kOrigin), GetParam().verdict);
}

const Case kCases[] = {
    {"PageLoad", load("pendrel://app/index.html"), NavigationVerdict::allow},
    {"PageOriginBare", load("pendrel://app"), NavigationVerdict::allow},
    {"MessageFrameDocument", load("about:srcdoc"), NavigationVerdict::allow},
    {"EmptyFrame", load("about:blank"), NavigationVerdict::allow},
    {"ClickOnWebLink", click("https://news.example/article?a=1&b=2"),
     NavigationVerdict::open_outside},
    {"ClickOnPlainWebLink", click("http://example.org/"), NavigationVerdict::open_outside},
    {"ClickOnMailLink", click("mailto:ada@example.org?subject=Hi"),
     NavigationVerdict::open_outside},
    {"ClickOnOtherScheme", click("file:///etc/passwd"), NavigationVerdict::ignore},
    {"ClickOnScriptLink", click("javascript:alert(1)"), NavigationVerdict::ignore},
    {"ClickOnDataLink", click("data:text/html,<p>x</p>"), NavigationVerdict::ignore},
    {"ClickToEmptyDocument", click("about:blank"), NavigationVerdict::ignore},
    {"ClickOnPageAddress", click("pendrel://app/index.html"), NavigationVerdict::ignore},
    {"ClickOnRelativeLinkOfAFrame", click("pendrel://app/page.html"), NavigationVerdict::ignore},
    {"ClickOnDashLinkOfAFrame", click("pendrel://app/-oX"), NavigationVerdict::ignore},
    {"ClickInsideThePage", click("pendrel://app/index.html#top"), NavigationVerdict::ignore},
    {"ClickInsideAMessage", click("about:srcdoc#part"), NavigationVerdict::ignore},
    {"DownloadOfThePagesOwnFile", click("blob:pendrel://app/6f1c0a2e-77b4-4c1e-9a55-0d7c1e2f3a4b"),
     NavigationVerdict::allow},
    {"ObjectOfAnotherOrigin", click("blob:https://example.org/6f1c0a2e"),
     NavigationVerdict::ignore},
    {"RefreshAway", load("https://tracker.example/next"), NavigationVerdict::ignore},
    {"ScriptLoadOfMailLink", load("mailto:x@example.org"), NavigationVerdict::ignore},
    {"LookalikeHost", load("pendrel://app.evil/index.html"), NavigationVerdict::ignore},
    {"OtherHostOfTheScheme", load("pendrel://other/index.html"), NavigationVerdict::ignore},
    {"CapitalisedScheme", click("HTTPS://example.org/"), NavigationVerdict::ignore},
    {"SyntheticClick", {"https://example.org/", true, false, false}, NavigationVerdict::ignore},
    {"NewWindowByUser", popup("https://example.org/", true), NavigationVerdict::open_outside},
    {"NewWindowByScript", popup("https://example.org/", false), NavigationVerdict::ignore},
    {"NewWindowOnThePage", popup("pendrel://app/index.html", true), NavigationVerdict::ignore},
    {"NewWindowForMailLink", popup("mailto:ada@example.org", true),
     NavigationVerdict::open_outside},
    {"NewWindowForRelativeLink", popup("pendrel://app/page.html", true), NavigationVerdict::ignore},
    {"NewWindowOtherScheme", popup("ftp://example.org/", true), NavigationVerdict::ignore},
};

INSTANTIATE_TEST_SUITE_P(Navigation, Policy, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(OutsideLink, IsWebOrMailOnly) {
  EXPECT_TRUE(is_outside_link("http://"));
  EXPECT_TRUE(is_outside_link("mailto:"));
  EXPECT_FALSE(is_outside_link("Mailto:x@example.org"));
  EXPECT_FALSE(is_outside_link(""));
}

}  // namespace
}  // namespace pendrel::shell
