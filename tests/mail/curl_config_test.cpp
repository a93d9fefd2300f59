// The configuration text, its escaping and refusals, the shared building rules,
// and the curl runner against the real program (and small stand-ins on PATH
// for the exit shapes the real one cannot be made to show).
#include "mail/curl/curl_config.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include "runtime/runtime.hpp"
#include "support/path_stand_in.hpp"
#include "support/temp_home.hpp"

namespace pendrel::mail {
namespace {

using testing::PathStandIn;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_file;

TEST(EscapeCurlValue, EscapesBackslashThenQuoteAndNothingElse) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"a\"b", "a\\\"b"},
      {"a\\b", "a\\\\b"},
      {"ends\\", "ends\\\\"},
      // The backslash added before a quote is not doubled again.
      {"\\\"", "\\\\\\\""},
      {"tab\there \x01 caf\xC3\xA9 \xF0\x9F\x93\xA7",
       "tab\there \x01 caf\xC3\xA9 \xF0\x9F\x93\xA7"},
      {"  spaced  ", "  spaced  "},
  };
  for (const auto& c : cases) {
    auto got = escape_curl_value(c.in);
    ASSERT_TRUE(got.has_value()) << c.in;
    EXPECT_EQ(*got, c.out) << c.in;
  }
}

TEST(EscapeCurlValue, RefusesLineBreaksAndNulWithoutRepeatingTheValue) {
  // A NUL would end curl's reading of the line and swallow what follows it.
  using namespace std::string_literals;
  for (const std::string& v : {"hunter\n2"s, "hunter\r2"s, "hunter2\r\n"s, "\nhunter"s,
                               "hunter\0"s
                               "2"s,
                               "hunter2\0"s}) {
    auto got = escape_curl_value(v);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), kLineBreakRefusal);
    EXPECT_EQ(got.error().find("hunter"), std::string::npos);
  }
}

TEST(CurlConfigText, WritesTheThreeLineForms) {
  CurlConfig c;
  c.quoted("url", "imap://h:1/").number("max-time", 12).flag("silent").quoted("user", "");
  c.quoted("mail-from", "a\"b\\");
  EXPECT_EQ(*c.text(),
            "url = \"imap://h:1/\"\n"
            "max-time = 12\n"
            "silent\n"
            "user = \"\"\n"
            "mail-from = \"a\\\"b\\\\\"\n");
}

TEST(CurlConfigText, OneRefusedValueRefusesTheWholeText) {
  CurlConfig c;
  c.quoted("url", "imap://h:1/").user_with_password("bob", "se\ncret").flag("silent");
  EXPECT_TRUE(c.refused());
  ASSERT_FALSE(c.text().has_value());
  EXPECT_EQ(c.text().error(), kLineBreakRefusal);
}

TEST(CurlConfigText, UserWithPasswordEscapesEachSideAndKeepsThePasswordsColons) {
  CurlConfig c;
  c.user_with_password("bob", "p\"w:\\");
  EXPECT_EQ(*c.text(), "user = \"bob:p\\\"w:\\\\\"\n");
}

// curl splits its user value at the first colon: the rest of such a name
// would reach the server as the start of the password (or be dropped beside
// a token), so the name is refused, in both forms, without repeating it.
TEST(CurlConfigText, AUserNameWithAColonIsRefused) {
  for (const auto& token : {std::optional<std::string>(), std::optional<std::string>("tok")}) {
    CurlConfig c;
    add_auth_lines(c, "dom:bob", token, std::string("hunter2"));
    ASSERT_FALSE(c.text().has_value());
    EXPECT_EQ(c.text().error(), kUserColonRefusal);
    EXPECT_EQ(c.text().error().find("bob"), std::string::npos);
  }
  // The first refusal is the one answered.
  CurlConfig c;
  c.quoted("url", "a\nb").user("x:y");
  EXPECT_EQ(c.text().error(), kLineBreakRefusal);
}

TEST(SharedRules, SecurityUsedNamesWhatTheRunDoes) {
  using enum MailProtocol;
  struct Case {
    MailProtocol protocol;
    uint16_t port;
    std::string security;
    std::string used;
  };
  const Case cases[] = {
      {imap, 993, "None", "IMAPS"},
      {imap, 143, "None", "IMAP with STARTTLS"},
      {imap, 1143, "None", "IMAP without encryption"},
      {smtp, 465, "None", "SMTPS"},
      {smtp, 587, "STARTTLS", "SMTP with STARTTLS"},
      {smtp, 2525, "None", "SMTP with STARTTLS"},
      {smtp, 1025, "None", "SMTP without encryption"},
      {smtp, 25, "SSL/TLS", "SMTPS"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(
        security_used(c.protocol, mail_scheme(c.protocol, c.port, c.security), c.port, c.security),
        c.used)
        << c.port << " " << c.security;
}

TEST(SharedRules, SchemeAndTlsRequiredLine) {
  struct Case {
    MailProtocol protocol;
    uint16_t port;
    std::string security;
    std::string scheme;
    bool ssl_reqd;
  };
  using enum MailProtocol;
  const Case cases[] = {
      {imap, 993, "SSL/TLS", "imaps", false},  {imap, 993, "None", "imaps", false},
      {imap, 143, "STARTTLS", "imap", true},   {imap, 143, "None", "imap", true},
      {imap, 1143, "None", "imap", false},     {imap, 1143, "STARTTLS", "imap", true},
      {imap, 143, "ssl/tls", "imap", true},    {imap, 1143, "starttls", "imap", false},
      {smtp, 465, "SSL/TLS", "smtps", false},  {smtp, 465, "STARTTLS", "smtps", true},
      {smtp, 587, "STARTTLS", "smtp", true},   {smtp, 587, "SSL/TLS", "smtps", true},
      {smtp, 2525, "None", "smtp", true},      {smtp, 25, "STARTTLS", "smtp", true},
      {smtp, 1025, "STARTTLS", "smtp", true},  {smtp, 25, "None", "smtp", false},
      {smtp, 1025, "None", "smtp", false},     {smtp, 25, "SSL/TLS", "smtps", false},
      {smtp, 2465, "SSL/TLS", "smtps", false},
  };
  for (const auto& c : cases) {
    auto scheme = mail_scheme(c.protocol, c.port, c.security);
    EXPECT_EQ(scheme, c.scheme) << c.port << " " << c.security;
    EXPECT_EQ(needs_ssl_reqd(c.protocol, scheme, c.port, c.security), c.ssl_reqd)
        << c.port << " " << c.security;
  }
}

TEST(SharedRules, UrlTrimsTheHostOnly) {
  EXPECT_EQ(mail_url("imap", " \u00A0mail.example.org\t", 143, "/"),
            "imap://mail.example.org:143/");
  EXPECT_EQ(mail_url("smtps", "in side", 465, ""), "smtps://in side:465");
}

TEST(SharedRules, AuthenticationLines) {
  struct Case {
    std::optional<std::string> token;
    std::optional<std::string> password;
    std::string lines;
  };
  const Case cases[] = {
      {"tok", "pw", "oauth2-bearer = \"tok\"\nuser = \"bob\"\n"},
      {"tok", std::nullopt, "oauth2-bearer = \"tok\"\nuser = \"bob\"\n"},
      {std::nullopt, "pw", "user = \"bob:pw\"\n"},
      // Present but empty still counts.
      {std::nullopt, "", "user = \"bob:\"\n"},
      {"", "pw", "oauth2-bearer = \"\"\nuser = \"bob\"\n"},
      {std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    CurlConfig cfg;
    add_auth_lines(cfg, "bob", c.token, c.password);
    EXPECT_EQ(*cfg.text(), c.lines);
  }
}

TEST(SharedRules, TlsLinesComeInOrder) {
  CurlConfig c;
  add_tls_lines(c, MailProtocol::imap, "imap", 143, "None", true);
  EXPECT_EQ(*c.text(), "ssl-reqd\ninsecure\n");
  CurlConfig none;
  add_tls_lines(none, MailProtocol::imap, "imaps", 993, "SSL/TLS", false);
  EXPECT_EQ(*none.text(), "");
}

TEST(RunCurlConfig, RealCurlReadsTheTextFromStandardInput) {
  // A file URL keeps this off the network; curl reads it only if it took the
  // configuration, and reports the missing file with its own error.
  TempDir dir;
  write_file(dir.path() / "hello.txt", "  hello \xFF world \n");
  CurlConfig c;
  c.quoted("url", "file://" + (dir.path() / "hello.txt").string())
      .number("max-time", 5)
      .flag("silent")
      .flag("show-error");
  auto run = runtime::block_on(run_curl_config(*c.text()));
  ASSERT_TRUE(run.has_value()) << run.error();
  EXPECT_TRUE(run->succeeded());
  EXPECT_EQ(run->output_text(), "hello \xEF\xBF\xBD world");

  CurlConfig missing;
  missing.quoted("url", "file://" + (dir.path() / "absent").string())
      .flag("silent")
      .flag("show-error");
  auto failed = runtime::block_on(run_curl_config(*missing.text()));
  ASSERT_TRUE(failed.has_value());
  EXPECT_FALSE(failed->succeeded());
  EXPECT_EQ(failed->exit_code, 37);
  EXPECT_NE(failed->error_text().find("curl: (37)"), std::string::npos) << failed->error_text();
}

TEST(RunCurlConfig, PassesOnlyDashQDashKDashAndTheWholeInput) {
  PathStandIn fake("curl",
                   "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/argv\"\n"
                   "cat > \"$(dirname \"$0\")/stdin\"\n");
  std::string big(200000, 'x');  // larger than a pipe buffer
  auto run = runtime::block_on(run_curl_config("user = \"bob:" + big + "\"\n"));
  ASSERT_TRUE(run.has_value());
  EXPECT_TRUE(run->succeeded());
  EXPECT_EQ(testing::read_file(fake.dir() / "argv"), "-q\n-K\n-\n");
  EXPECT_EQ(testing::read_file(fake.dir() / "stdin"), "user = \"bob:" + big + "\"\n");
}

TEST(RunCurlConfig, TheUsersCurlrcIsNotRead) {
  // A ~/.curlrc whose trace line would write everything curl sends, the
  // password included, to a file; and a proxy that would take every request.
  testing::TempHome home;
  TempDir dir;
  write_file(dir.path() / "hello.txt", "hello");
  const auto trace = home.path() / "trace.log";
  write_file(home.path() / ".curlrc",
             "trace-ascii = \"" + trace.string() + "\"\nproxy = \"http://127.0.0.1:9\"\n");
  CurlConfig c;
  c.quoted("url", "file://" + (dir.path() / "hello.txt").string())
      .user_with_password("bob", "hunter2")
      .number("max-time", 5)
      .flag("silent")
      .flag("show-error");
  auto run = runtime::block_on(run_curl_config(*c.text()));
  ASSERT_TRUE(run.has_value()) << run.error();
  EXPECT_TRUE(run->succeeded()) << run->error_text();
  EXPECT_EQ(run->output_text(), "hello");
  EXPECT_FALSE(std::filesystem::exists(trace));
}

// A stand-in `curl` shows the exit shapes the real program cannot be made to show
// on demand.
TEST(RunCurlConfig, JudgesExitShapes) {
  struct Case {
    std::string body;
    bool succeeded;
    std::string output;
    std::string error;
  };
  const Case cases[] = {
      {"exit 0\n", true, "", ""},
      {"exit 3\n", false, "", ""},
      {"cat >/dev/null; printf ' out\\n'; printf '\\terr \\377\\n' >&2; exit 0\n", true, "out",
       "err \xEF\xBF\xBD"},
      {"printf 'partial'; printf 'curl: (28) timed out' >&2; exit 28\n", false, "partial",
       "curl: (28) timed out"},
      // Ended by a signal: never a success, whatever it printed.
      {"kill -9 $$\n", false, "", ""},
  };
  for (const auto& c : cases) {
    PathStandIn fake("curl", c.body);
    auto run = runtime::block_on(run_curl_config("silent\n"));
    ASSERT_TRUE(run.has_value()) << c.body;
    EXPECT_EQ(run->succeeded(), c.succeeded) << c.body;
    EXPECT_EQ(run->output_text(), c.output) << c.body;
    EXPECT_EQ(run->error_text(), c.error) << c.body;
  }
}

TEST(RunCurlConfig, FailedWaitGivesTheOsErrorTextNotAStatus) {
  // With SIGCHLD ignored the kernel reaps the child itself and waiting for it
  // fails (ECHILD); a run that exited 3 must not pass for a status of 0.
  PathStandIn fake("curl", "exit 3\n");
  struct sigaction ignore = {};
  struct sigaction saved = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ASSERT_EQ(sigaction(SIGCHLD, &ignore, &saved), 0);
  auto run = runtime::block_on(run_curl_config("silent\n"));
  sigaction(SIGCHLD, &saved, nullptr);
  ASSERT_FALSE(run.has_value()) << "exit status " << run->exit_code;
  EXPECT_NE(run.error().find("(os error 10)"), std::string::npos) << run.error();
}

TEST(RunCurlConfig, MissingProgramGivesTheOsErrorText) {
  TempDir empty;
  ScopedEnv path("PATH", empty.path().string());
  auto run = runtime::block_on(run_curl_config("silent\n"));
  ASSERT_FALSE(run.has_value());
  EXPECT_NE(run.error().find("(os error 2)"), std::string::npos) << run.error();
}

}  // namespace
}  // namespace pendrel::mail
