#include "credentials/discovery.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "runtime/runtime.hpp"
#include "support/netns.hpp"
#include "support/path_stand_in.hpp"
#include "support/temp_home.hpp"

namespace pendrel::credentials {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

const DiscoverySettings& defaults() { return discovery_settings(); }

MailSettings discover(const std::string& email) {
  auto found = runtime::block_on(discover_mail_settings(email, defaults()));
  EXPECT_TRUE(found.has_value()) << found.error();
  return found.value_or(MailSettings{});
}

struct PresetCase {
  std::string email;
  std::string provider;
  std::string domain;
  std::string username;
  std::string mx;
};

class PresetTest : public ::testing::TestWithParam<PresetCase> {};

TEST_P(PresetTest, AnswersThePresetWithoutNetwork) {
  const auto& c = GetParam();
  auto address = split_address(c.email, defaults());
  ASSERT_TRUE(address.has_value());
  auto preset = preset_for(*address, defaults());
  ASSERT_TRUE(preset.has_value());
  EXPECT_EQ(preset->provider, c.provider);
  EXPECT_EQ(preset->domain, c.domain);
  EXPECT_EQ(preset->suggested_username, c.username);
  EXPECT_EQ(preset->incoming_port, 993);
  EXPECT_EQ(preset->incoming_security, "SSL/TLS");
  EXPECT_THAT(preset->detected_mx, ElementsAre(c.mx));
}

INSTANTIATE_TEST_SUITE_P(
    Presets, PresetTest,
    ::testing::Values(PresetCase{"  Jane.Doe@GMAIL.COM \t", "gmail", "gmail.com",
                                 "Jane.Doe@GMAIL.COM", "aspmx.l.google.com"},
                      PresetCase{"x@googlemail.com", "gmail", "googlemail.com", "x@googlemail.com",
                                 "aspmx.l.google.com"},
                      PresetCase{"john @icloud.com", "icloud", "icloud.com", "john ",
                                 "mx01.mail.icloud.com"},
                      PresetCase{"@Me.com", "icloud", "me.com", "", "mx01.mail.icloud.com"},
                      PresetCase{"Boss@Hotmail.com", "office365", "hotmail.com", "Boss@Hotmail.com",
                                 "outlook.office365.com"},
                      PresetCase{"a@ live.com ", "office365", "live.com", "a@ live.com",
                                 "outlook.office365.com"}));

TEST(Discovery, PresetAnswerIsCompactJsonInKeyOrder) {
  auto settings = discover("ann@mac.com");
  EXPECT_EQ(
      to_compact_json(settings.to_json()),
      R"({"domain":"mac.com","provider":"icloud","provider_name":"Apple iCloud Mail",)"
      R"("incoming_host":"imap.mail.me.com","incoming_port":993,"incoming_security":"SSL/TLS",)"
      R"("outgoing_host":"smtp.mail.me.com","outgoing_port":587,"outgoing_security":"STARTTLS",)"
      R"("suggested_username":"ann","auth_type":"app_password","help_instructions":"Apple )"
      R"(requires an app-specific password generated from https://appleid.apple.com.",)"
      R"("detected_mx":["mx01.mail.icloud.com"]})");
}

TEST(Discovery, GooglePresetNamesTheAppPasswordPage) {
  auto settings = discover("a@gmail.com");
  EXPECT_EQ(settings.help_instructions,
            "Google requires an App Password (16 characters) generated from your Google Account "
            "security page (https://myaccount.google.com/apppasswords).");
  EXPECT_EQ(settings.outgoing_port, 465);
  EXPECT_EQ(settings.auth_type, "app_password");
}

TEST(Discovery, RefusesAddressesWithoutExactlyOneAtAndADomain) {
  for (const char* email : {"a@b@c.com", "a@", "a@   ", "", "   ", "no-at-sign.com", "@"}) {
    auto found = runtime::block_on(discover_mail_settings(email, defaults()));
    ASSERT_FALSE(found.has_value()) << email;
    EXPECT_EQ(found.error(), "Please provide a valid email address (e.g. name@company.com)")
        << email;
  }
  auto answer = runtime::block_on(autodiscover_mail_settings("two@@at.com"));
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "Please provide a valid email address (e.g. name@company.com)");
}

TEST(Discovery, DomainIsLoweredOnlyInAscii) {
  auto address = split_address("x@ÄBC.Example", defaults());
  ASSERT_TRUE(address.has_value());
  EXPECT_EQ(address->domain, "Äbc.example");
}

TEST(Discovery, ParsesDigShortMxLines) {
  struct Case {
    std::string output;
    std::vector<std::string> mx;
  };
  const std::vector<Case> cases = {
      {"10 mx1.example.com.\n", {"mx1.example.com"}},
      {"mx.only.example.\n", {"mx.only.example"}},
      {".\n", {}},
      {"0 .\n", {}},
      {"20 B.Example.com...\n10 a.example.com.\n10 a.example.com.",
       {"B.Example.com", "a.example.com", "a.example.com"}},
      {"\n   \n\t10\tmx.tab.example.\r\n", {"mx.tab.example"}},
      {"10 mx.example. extra\n", {"mx.example"}},
      {";; communications error to 127.0.0.1#53: timed out\n10 mx.example.\n", {"mx.example"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_dig_mx(c.output), c.mx) << c.output;
}

TEST(Discovery, DigIsOnlyAskedAboutPlainHostNames) {
  EXPECT_TRUE(domain_allowed_for_dig("example.com"));
  EXPECT_TRUE(domain_allowed_for_dig("my-corp.Example9.com"));
  EXPECT_FALSE(domain_allowed_for_dig("-corp.com"));
  EXPECT_FALSE(domain_allowed_for_dig(".corp.com"));
  EXPECT_FALSE(domain_allowed_for_dig("corp.com;reboot"));
  EXPECT_FALSE(domain_allowed_for_dig("co rp.com"));
  EXPECT_FALSE(domain_allowed_for_dig("bücher.de"));
  EXPECT_FALSE(domain_allowed_for_dig("+short"));
}

TEST(Discovery, MxRulesAreTestedInOrder) {
  struct Case {
    std::vector<std::string> mx;
    std::string provider;
    std::string provider_name;
  };
  const std::vector<Case> cases = {
      {{"aspmx.l.google.com", "mx1.hostinger.com"}, "hostinger", "Hostinger Business Mail"},
      {{"mx.hostinger.google.com"}, "hostinger", "Hostinger Business Mail"},
      {{"ASPMX.L.GOOGLE.COM"}, "gmail", "Google Workspace (Custom Domain)"},
      {{"alt1.gmr-smtp-in.l.googlemail.com"}, "gmail", "Google Workspace (Custom Domain)"},
      {{"corp-com.mail.protection.outlook.com"}, "office365", "Microsoft 365 Enterprise"},
      {{"mx.office365.example"}, "office365", "Microsoft 365 Enterprise"},
      {{"google.comzoho"}, "gmail", "Google Workspace (Custom Domain)"},
      {{"mx.zoho.eu", "mx2.zoho.eu"}, "zoho", "Zoho Mail"},
  };
  for (const auto& c : cases) {
    auto rule = classify_mx(c.mx, "corp.com", " Me@corp.com", defaults());
    ASSERT_TRUE(rule.has_value()) << c.mx[0];
    EXPECT_EQ(rule->provider, c.provider) << c.mx[0];
    EXPECT_EQ(rule->provider_name, c.provider_name) << c.mx[0];
    EXPECT_EQ(rule->detected_mx, c.mx);
    EXPECT_EQ(rule->suggested_username, " Me@corp.com");
    EXPECT_EQ(rule->incoming_port, 993);
  }
  EXPECT_FALSE(classify_mx({"mx.corp.com"}, "corp.com", "me@corp.com", defaults()));
  EXPECT_FALSE(classify_mx({}, "corp.com", "me@corp.com", defaults()));
}

TEST(Discovery, EachMxRuleAnswersItsWholeRow) {
  struct Case {
    std::string mx;
    std::string json;
  };
  const std::string tail = R"j(,"suggested_username":"Me@corp.com",)j";
  const std::vector<Case> cases = {
      {"mx1.hostinger.com",
       R"j({"domain":"corp.com","provider":"hostinger","provider_name":"Hostinger Business Mail",)j"
       R"j("incoming_host":"imap.hostinger.com","incoming_port":993,"incoming_security":"SSL/TLS",)j"
       R"j("outgoing_host":"smtp.hostinger.com","outgoing_port":465,"outgoing_security":"SSL/TLS")j" +
           tail +
           R"j("auth_type":"password","help_instructions":"Hostinger mailbox detected. Use your )j"
           R"j(full email address and mailbox password.","detected_mx":["mx1.hostinger.com"]})j"},
      {"aspmx.l.google.com",
       R"j({"domain":"corp.com","provider":"gmail","provider_name":"Google Workspace (Custom )j"
       R"j(Domain)","incoming_host":"imap.gmail.com","incoming_port":993,)j"
       R"j("incoming_security":"SSL/TLS","outgoing_host":"smtp.gmail.com","outgoing_port":465,)j"
       R"j("outgoing_security":"SSL/TLS")j" +
           tail +
           R"j("auth_type":"app_password","help_instructions":"Google Workspace detected. Use a )j"
           R"j(Google App Password from https://myaccount.google.com/apppasswords.",)j"
           R"j("detected_mx":["aspmx.l.google.com"]})j"},
      {"corp-com.mail.protection.outlook.com",
       R"j({"domain":"corp.com","provider":"office365","provider_name":"Microsoft 365 )j"
       R"j(Enterprise","incoming_host":"outlook.office365.com","incoming_port":993,)j"
       R"j("incoming_security":"SSL/TLS","outgoing_host":"smtp.office365.com",)j"
       R"j("outgoing_port":587,"outgoing_security":"STARTTLS")j" +
           tail +
           R"j("auth_type":"password","help_instructions":"Microsoft 365 detected. Use your )j"
           R"j(corporate credentials or App Password.",)j"
           R"j("detected_mx":["corp-com.mail.protection.outlook.com"]})j"},
      {"mx.zoho.eu",
       R"j({"domain":"corp.com","provider":"zoho","provider_name":"Zoho Mail",)j"
       R"j("incoming_host":"imap.zoho.com","incoming_port":993,"incoming_security":"SSL/TLS",)j"
       R"j("outgoing_host":"smtp.zoho.com","outgoing_port":465,"outgoing_security":"SSL/TLS")j" +
           tail +
           R"j("auth_type":"password","help_instructions":"Zoho Mail detected. Use your full )j"
           R"j(email address and account password.","detected_mx":["mx.zoho.eu"]})j"},
  };
  for (const auto& c : cases) {
    auto rule = classify_mx({c.mx}, "corp.com", "Me@corp.com", defaults());
    ASSERT_TRUE(rule.has_value()) << c.mx;
    EXPECT_EQ(to_compact_json(rule->to_json()), c.json) << c.mx;
  }
}

TEST(Discovery, MicrosoftPresetAnswersItsWholeRow) {
  EXPECT_EQ(
      to_compact_json(discover(" Boss@Outlook.com ").to_json()),
      R"j({"domain":"outlook.com","provider":"office365","provider_name":"Microsoft 365 / )j"
      R"j(Outlook","incoming_host":"outlook.office365.com","incoming_port":993,)j"
      R"j("incoming_security":"SSL/TLS","outgoing_host":"smtp.office365.com","outgoing_port":587,)j"
      R"j("outgoing_security":"STARTTLS","suggested_username":"Boss@Outlook.com",)j"
      R"j("auth_type":"password","help_instructions":"Use your Microsoft account credentials. )j"
      R"j(If MFA is active, create an App Password in your Microsoft security settings.",)j"
      R"j("detected_mx":["outlook.office365.com"]})j");
}

TEST(Discovery, MicrosoftRuleUsesStartTlsOnSubmission) {
  auto rule =
      classify_mx({"corp.mail.protection.outlook.com"}, "corp.com", "me@corp.com", defaults());
  ASSERT_TRUE(rule.has_value());
  EXPECT_EQ(rule->outgoing_host, "smtp.office365.com");
  EXPECT_EQ(rule->outgoing_port, 587);
  EXPECT_EQ(rule->outgoing_security, "STARTTLS");
  EXPECT_EQ(rule->auth_type, "password");
}

struct Probe {
  std::string host;
  uint16_t port;
  bool operator==(const Probe&) const = default;
};

ReachableProbe recording(std::vector<Probe>& seen, std::vector<Probe> answering) {
  return [&seen, answering](const std::string& host, uint16_t port) {
    seen.push_back({host, port});
    for (const auto& a : answering)
      if (a.host == host && a.port == port) return true;
    return false;
  };
}

TEST(Discovery, FallbackProbesEightTimesInOrderThenUsesDefaults) {
  std::vector<Probe> seen;
  auto m = corporate_fallback("corp.com", "me@corp.com", {}, recording(seen, {}));
  EXPECT_EQ(seen, (std::vector<Probe>{{"imap.corp.com", 993},
                                      {"imap.corp.com", 143},
                                      {"mail.corp.com", 993},
                                      {"mail.corp.com", 143},
                                      {"smtp.corp.com", 465},
                                      {"smtp.corp.com", 587},
                                      {"mail.corp.com", 465},
                                      {"mail.corp.com", 587}}));
  EXPECT_EQ(
      to_compact_json(m.to_json()),
      R"j({"domain":"corp.com","provider":"corporate","provider_name":"Corporate IMAP/SMTP )j"
      R"j((corp.com)","incoming_host":"mail.corp.com","incoming_port":993,)j"
      R"j("incoming_security":"SSL/TLS","outgoing_host":"mail.corp.com","outgoing_port":465,)j"
      R"j("outgoing_security":"SSL/TLS","suggested_username":"me@corp.com",)j"
      R"j("auth_type":"password","help_instructions":"Custom corporate mail server )j"
      R"j(detected. Check if your organization requires internal CA certificates or )j"
      R"j(domain\\username.","detected_mx":[]})j");
}

TEST(Discovery, FallbackStopsAtTheFirstAnsweringCandidate) {
  std::vector<Probe> seen;
  auto m = corporate_fallback(
      "corp.com", "me@corp.com", {"mx.corp.com"},
      recording(seen, {{"imap.corp.com", 143}, {"mail.corp.com", 993}, {"mail.corp.com", 587}}));
  EXPECT_EQ(seen, (std::vector<Probe>{{"imap.corp.com", 993},
                                      {"imap.corp.com", 143},
                                      {"smtp.corp.com", 465},
                                      {"smtp.corp.com", 587},
                                      {"mail.corp.com", 465},
                                      {"mail.corp.com", 587}}));
  EXPECT_EQ(m.incoming_host, "imap.corp.com");
  EXPECT_EQ(m.incoming_port, 143);
  EXPECT_EQ(m.incoming_security, "STARTTLS");
  EXPECT_EQ(m.outgoing_host, "mail.corp.com");
  EXPECT_EQ(m.outgoing_port, 587);
  EXPECT_EQ(m.outgoing_security, "STARTTLS");
  EXPECT_THAT(m.detected_mx, ElementsAre("mx.corp.com"));
}

// The rest runs the real dig against a local dnsmasq and real listeners inside
// a private network namespace.

TEST(DiscoveryNetwork, ClassifiesMxRecordsFromDig) {
  PENDREL_RUN_IN_PRIVATE_NETNS();
  testing::LocalDns dns(
      {"--mx-host=both.test,aspmx.l.google.com,10", "--mx-host=both.test,mx1.hostinger.com,5",
       "--mx-host=workspace.test,ASPMX.L.Google.com,1", "--mx-host=zoho.test,mx.zoho.eu,10"});
  auto both = discover("Owner@Both.test");
  EXPECT_EQ(both.provider, "hostinger");
  EXPECT_EQ(both.domain, "both.test");
  EXPECT_EQ(both.suggested_username, "Owner@Both.test");
  EXPECT_THAT(both.detected_mx, UnorderedElementsAre("aspmx.l.google.com", "mx1.hostinger.com"));

  auto workspace = discover("me@workspace.test");
  EXPECT_EQ(workspace.provider, "gmail");
  EXPECT_EQ(workspace.provider_name, "Google Workspace (Custom Domain)");
  EXPECT_THAT(workspace.detected_mx, ElementsAre("aspmx.l.google.com"));

  auto zoho = runtime::block_on(autodiscover_mail_settings("me@zoho.test"));
  ASSERT_TRUE(zoho.has_value()) << zoho.error();
  EXPECT_EQ((*zoho)["provider"], "zoho");
  EXPECT_EQ((*zoho)["detected_mx"], Json::array({"mx.zoho.eu"}));
}

TEST(DiscoveryNetwork, FallbackFindsImapOnlyOnStartTlsPort) {
  PENDREL_RUN_IN_PRIVATE_NETNS();
  testing::LocalDns dns({"--host-record=imap.corp.test,127.0.0.2",
                         "--host-record=mail.corp.test,127.0.0.3",
                         "--mx-host=corp.test,mx.corp.test,10"});
  testing::TcpListener imap_starttls(143, "127.0.0.2");
  testing::TcpListener mail_imaps(993, "127.0.0.3");
  testing::TcpListener mail_submission(587, "127.0.0.3");
  auto m = discover("me@corp.test");
  EXPECT_EQ(m.provider, "corporate");
  EXPECT_EQ(m.provider_name, "Corporate IMAP/SMTP (corp.test)");
  EXPECT_EQ(m.incoming_host, "imap.corp.test");
  EXPECT_EQ(m.incoming_port, 143);
  EXPECT_EQ(m.incoming_security, "STARTTLS");
  EXPECT_EQ(m.outgoing_host, "mail.corp.test");
  EXPECT_EQ(m.outgoing_port, 587);
  EXPECT_EQ(m.outgoing_security, "STARTTLS");
  EXPECT_THAT(m.detected_mx, ElementsAre("mx.corp.test"));
}

TEST(DiscoveryNetwork, NoAnswerAtAllGivesTheDefaults) {
  PENDREL_RUN_IN_PRIVATE_NETNS();
  testing::LocalDns dns({});
  auto m = discover("me@nothing.test");
  EXPECT_EQ(m.provider, "corporate");
  EXPECT_EQ(m.incoming_host, "mail.nothing.test");
  EXPECT_EQ(m.incoming_port, 993);
  EXPECT_EQ(m.incoming_security, "SSL/TLS");
  EXPECT_EQ(m.outgoing_host, "mail.nothing.test");
  EXPECT_EQ(m.outgoing_port, 465);
  EXPECT_EQ(m.outgoing_security, "SSL/TLS");
  EXPECT_THAT(m.detected_mx, IsEmpty());
}

TEST(DiscoveryNetwork, ReachabilityUsesTheResolverAndTheFirstAddress) {
  PENDREL_RUN_IN_PRIVATE_NETNS();
  testing::LocalDns dns({"--host-record=up.test,127.0.0.5"});
  testing::TcpListener listener(2525, "127.0.0.5");
  EXPECT_TRUE(tcp_reachable(" up.test\t", 2525));
  EXPECT_FALSE(tcp_reachable("up.test", 2526));
  EXPECT_FALSE(tcp_reachable("down.test", 2525));
  EXPECT_FALSE(tcp_reachable("", listener.port()));
  testing::SilentListener silent(2527, "127.0.0.5");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(tcp_reachable("up.test", 2527));
  // The probe gives up after its 1.2 s limit, not sooner and not much later.
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(1200));
  EXPECT_LT(waited, std::chrono::milliseconds(3000));
}

TEST(DiscoveryNetwork, DomainStartingWithHyphenNeverReachesDig) {
  PENDREL_RUN_IN_PRIVATE_NETNS();
  testing::LocalDns dns({"--mx-host=plain.test,mx.zoho.eu,10"});
  testing::ArgvRecorder dig("dig", "/usr/bin/dig");

  auto hyphen = discover("me@-plain.test");
  EXPECT_EQ(hyphen.provider, "corporate");
  EXPECT_THAT(hyphen.detected_mx, IsEmpty());
  EXPECT_THAT(dig.calls(), IsEmpty());

  auto plain = discover("me@plain.test");
  EXPECT_EQ(plain.provider, "zoho");
  EXPECT_THAT(dig.calls(), ElementsAre(ElementsAre("+short", "MX", "plain.test")));
}

}  // namespace
}  // namespace pendrel::credentials
