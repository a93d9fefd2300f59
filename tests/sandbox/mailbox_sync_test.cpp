// imap_sync_account end to end: real curl against a real Dovecot seeded with
// `doveadm save`, passwords in a private keyring, and the sandbox stand-in on
// its fixed ports (hence this folder's resource lock).
#include "mail/mailbox_sync.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>

#include "mail/curl/curl_config.hpp"
#include "runtime/runtime.hpp"
#include "support/dovecot_server.hpp"
#include "support/keyring_session.hpp"
#include "support/misbehaving_imap.hpp"
#include "support/path_stand_in.hpp"
#include "support/sandbox_server.hpp"
#include "support/temp_home.hpp"

namespace pendrel::mail {
namespace {

using testing::DovecotOptions;
using testing::DovecotServer;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using testing::KeyringSession;
using testing::SandboxServer;
using ::testing::StartsWith;

constexpr int alice_messages = 52;
constexpr int bob_messages = 5;

std::string seed_message(const std::string& user, int i) {
  return "From: Sender " + std::to_string(i) + " <s" + std::to_string(i) +
         "@x.test>\r\nTo: " + user + "@x.test\r\nSubject: message " + std::to_string(i) +
         "\r\nDate: Tue, 13 Oct 2026 08:00:" + (i < 10 ? "0" : "") + std::to_string(i % 60) +
         " +0000\r\n\r\nbody " + std::to_string(i) + "\r\n";
}

class MailboxSyncTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dovecot_ = new DovecotServer(DovecotOptions{.users = {{"alice", "alice-pass"},
                                                          {"bob", "bob-pass"},
                                                          {"carol", "carol-pass"},
                                                          {"erin", "erin-pass"},
                                                          {"dana", "  dana pass  "}}});
    if (!dovecot_->error().empty()) return;
    // Erin's inbox holds the fixture messages, one UID each in name order.
    for (const auto& name : fixture_names()) {
      auto uid = dovecot_->save_message("erin", read_fixture(name + ".eml"));
      if (uid) fixture_uids_[*uid] = name;
    }
    for (int i = 1; i <= alice_messages; ++i)
      (void)dovecot_->doveadm({"save", "-u", "alice", "-m", "INBOX"}, seed_message("alice", i));
    for (int i = 1; i <= bob_messages; ++i)
      (void)dovecot_->doveadm({"save", "-u", "bob", "-m", "INBOX"}, seed_message("bob", i));
    (void)dovecot_->doveadm({"mailbox", "status", "-u", "carol", "messages", "INBOX"});
    (void)dovecot_->doveadm({"mailbox", "status", "-u", "dana", "messages", "INBOX"});
    auto keyring = KeyringSession::start();
    if (keyring)
      keyring_ = std::move(*keyring).release();
    else
      keyring_error_ = keyring.error();
    if (keyring_) {
      (void)keyring_->store_password("acc-alice", "alice-pass");
      (void)keyring_->store_password("acc-bob", "bob-pass");
      (void)keyring_->store_password("acc-carol", "carol-pass");
      (void)keyring_->store_password("acc-erin", "erin-pass");
      (void)keyring_->store_password("acc-wrong", "not-the-password");
      (void)keyring_->store_password("acc-dana", "  dana pass  ");
    }
    sandbox_ = new SandboxServer();
  }
  static void TearDownTestSuite() {
    delete sandbox_;
    delete keyring_;
    delete dovecot_;
    sandbox_ = nullptr;
    keyring_ = nullptr;
    dovecot_ = nullptr;
  }
  void SetUp() override {
    ASSERT_EQ(dovecot_->error(), "");
    ASSERT_NE(keyring_, nullptr) << keyring_error_;
    ASSERT_TRUE(sandbox_->running()) << sandbox_->error();
    ASSERT_TRUE(sandbox_->clear());
  }

  static SyncArgs args(const std::string& account, const std::string& user) {
    SyncArgs a;
    a.account_id = account;
    a.email = user + "@x.test";
    a.host = "127.0.0.1";
    a.port = dovecot_->imap_port();
    a.security = "STARTTLS";
    a.username = user;
    a.allow_insecure_ssl = true;
    return a;
  }

  static Json sync(SyncArgs a) {
    auto r = runtime::block_on(imap_sync_account(std::move(a)));
    EXPECT_TRUE(r.has_value()) << r.error();
    return r.value_or(Json());
  }

  static std::vector<std::string> ids(const Json& result) {
    std::vector<std::string> out;
    for (const auto& e : result["emails"]) out.push_back(e["id"].get<std::string>());
    return out;
  }

  static std::vector<std::string> imap_ids(const std::string& account, int newest, int count) {
    std::vector<std::string> out;
    for (int uid = newest; uid > newest - count; --uid)
      out.push_back("imap-" + account + "-" + std::to_string(uid));
    return out;
  }

  void deliver_to(const std::string& address, const std::string& subject) {
    ASSERT_TRUE(sandbox_->deliver(
        "friend@y.test", {address},
        "From: friend@y.test\r\nTo: " + address + "\r\nSubject: " + subject + "\r\n\r\nhello\r\n"));
  }

  static std::filesystem::path fixture_dir() {
    return std::filesystem::path(PENDREL_SOURCE_DIR) / "tests/fixtures/messages";
  }
  static std::string read_fixture(const std::string& file) {
    return testing::read_file(fixture_dir() / file);
  }
  static std::vector<std::string> fixture_names() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(fixture_dir()))
      if (entry.path().extension() == ".eml") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  static DovecotServer* dovecot_;
  static std::map<uint32_t, std::string> fixture_uids_;
  static KeyringSession* keyring_;
  static SandboxServer* sandbox_;
  static std::string keyring_error_;
};

DovecotServer* MailboxSyncTest::dovecot_ = nullptr;
std::map<uint32_t, std::string> MailboxSyncTest::fixture_uids_;
KeyringSession* MailboxSyncTest::keyring_ = nullptr;
SandboxServer* MailboxSyncTest::sandbox_ = nullptr;
std::string MailboxSyncTest::keyring_error_;

TEST_F(MailboxSyncTest, LimitSelectsTheNewestUidsNewestFirst) {
  const std::pair<std::optional<uint64_t>, int> cases[] = {
      {std::nullopt, 15}, {0, 1}, {3, 3}, {51, 50}};
  for (const auto& [max, count] : cases) {
    SCOPED_TRACE(count);
    SyncArgs a = args("acc-alice", "alice");
    a.max_messages = max;
    Json r = sync(a);
    EXPECT_EQ(r["account_id"], "acc-alice");
    EXPECT_EQ(r["ok"], true);
    EXPECT_EQ(r["source"], "imap");
    EXPECT_EQ(r["status_message"],
              "Synchronized " + std::to_string(count) + " message(s) via IMAP with STARTTLS.");
    EXPECT_THAT(ids(r), ElementsAreArray(imap_ids("acc-alice", alice_messages, count)));
  }
}

TEST_F(MailboxSyncTest, RecordsComeFromTheParsedMessagesThenTheSandbox) {
  deliver_to("alice@x.test", "from the sandbox");
  SyncArgs a = args("acc-alice", "alice");
  a.port = dovecot_->imaps_port();
  a.security = "SSL/TLS";
  a.max_messages = 2;
  Json r = sync(a);
  ASSERT_EQ(r["emails"].size(), 3u);
  const Json& newest = r["emails"][0];
  EXPECT_EQ(newest["from_name"], "Sender 52");
  EXPECT_EQ(newest["from_email"], "s52@x.test");
  EXPECT_EQ(newest["to"], Json::array({"alice@x.test"}));
  EXPECT_EQ(newest["subject"], "message 52");
  EXPECT_EQ(newest["body_text"], "body 52");
  EXPECT_EQ(newest["preview"], "body 52");
  EXPECT_THAT(newest["body_html"].get<std::string>(), HasSubstr(">body 52</div>"));
  EXPECT_EQ(newest["date"], "Tue, 13 Oct 2026 08:00:52 +0000");
  EXPECT_EQ(newest["is_read"], false);
  EXPECT_EQ(newest["folder"], "inbox");
  EXPECT_EQ(r["emails"][2]["subject"], "from the sandbox");
  EXPECT_THAT(r["emails"][2]["id"].get<std::string>(), StartsWith("mailpit-acc-alice-"));
  // The count covers the IMAP records only.
  EXPECT_EQ(r["status_message"], "Synchronized 2 message(s) via IMAPS.");
  EXPECT_EQ(r["missing"], 0);
}

// IMAP serves every line with CR LF, also those of a message stored with LF.
Json with_lf(Json value) {
  if (!value.is_string()) return value;
  std::string s = value.get<std::string>();
  for (size_t at = s.find("\r\n"); at != std::string::npos; at = s.find("\r\n", at)) s.erase(at, 1);
  return s;
}

// Every fixture message, stored in a real Dovecot and fetched by the sync's
// own curl runs, gives the record its NAME.json holds: charsets, old address
// forms, groups and MIME details survive the server and the fetch as well.
TEST_F(MailboxSyncTest, FixtureMessagesGiveTheirExpectedRecords) {
  const size_t count = fixture_names().size();
  ASSERT_EQ(fixture_uids_.size(), count);
  SyncArgs a = args("acc-erin", "erin");
  a.max_messages = 50;
  Json r = sync(a);
  ASSERT_EQ(r["emails"].size(), count) << r.dump();
  for (const Json& email : r["emails"]) {
    const std::string id = email["id"];
    const std::string prefix = "imap-acc-erin-";
    ASSERT_TRUE(id.starts_with(prefix)) << id;
    const auto uid = static_cast<uint32_t>(std::stoul(id.substr(prefix.size())));
    ASSERT_TRUE(fixture_uids_.count(uid)) << id;
    const std::string& name = fixture_uids_[uid];
    SCOPED_TRACE(name);
    const Json expected = Json::parse(read_fixture(name + ".json"));
    for (const auto& [key, value] : expected.items())
      EXPECT_EQ(with_lf(email[key]), with_lf(value)) << key;
  }
}

TEST_F(MailboxSyncTest, EmptyMailboxAnswersZeroAndTheSandboxMessages) {
  deliver_to("carol@x.test", "only here");
  Json r = sync(args("acc-carol", "carol"));
  EXPECT_EQ(r["source"], "imap");
  EXPECT_EQ(r["ok"], true);
  EXPECT_EQ(r["status_message"], "Synchronized 0 message(s) via IMAP with STARTTLS.");
  ASSERT_EQ(r["emails"].size(), 1u);
  EXPECT_EQ(r["emails"][0]["subject"], "only here");
}

TEST_F(MailboxSyncTest, LeavesTheServersReadStateAsItWas) {
  ASSERT_TRUE(
      dovecot_->doveadm({"flags", "add", "-u", "bob", "\\Seen", "mailbox", "INBOX", "uid", "3"}));
  Json r = sync(args("acc-bob", "bob"));
  ASSERT_EQ(r["emails"].size(), static_cast<size_t>(bob_messages));
  for (int uid = 1; uid <= bob_messages; ++uid) {
    auto flags = dovecot_->flags("bob", static_cast<uint32_t>(uid));
    ASSERT_TRUE(flags) << flags.error();
    if (uid == 3)
      EXPECT_THAT(*flags, HasSubstr("\\Seen"));
    else
      EXPECT_THAT(*flags, ::testing::Not(HasSubstr("\\Seen"))) << "uid " << uid;
  }
  ASSERT_TRUE(dovecot_->doveadm(
      {"flags", "remove", "-u", "bob", "\\Seen", "mailbox", "INBOX", "uid", "3"}));
}

TEST_F(MailboxSyncTest, WithoutCredentialsAnswersTheSandboxAlone) {
  SyncArgs a = args("acc-none", "dave");
  a.host = " 127.0.0.1 ";
  Json empty = sync(a);
  EXPECT_EQ(empty["account_id"], "acc-none");
  EXPECT_EQ(empty["ok"], false);
  EXPECT_EQ(empty["source"], "mailpit");
  EXPECT_EQ(empty["status_message"],
            "Awaiting IMAP password / Google App Password for dave@x.test ( 127.0.0.1 :" +
                std::to_string(a.port) + "). Click Accounts Settings to authenticate.");
  EXPECT_EQ(empty["emails"], Json::array());

  deliver_to("dave@x.test", "one");
  deliver_to("DAVE@x.test", "two");
  deliver_to("someone@else.test", "not for dave");
  Json two = sync(a);
  EXPECT_EQ(two["ok"], true);
  EXPECT_EQ(two["source"], "mailpit");
  EXPECT_EQ(two["status_message"],
            "Synced 2 message(s) from local Kestle Mailpit stream (set IMAP password or App "
            "Password in Accounts Settings for remote  127.0.0.1 ).");
  ASSERT_EQ(two["emails"].size(), 2u);
}

// The stored password is used byte for byte, blanks at either end included.
TEST_F(MailboxSyncTest, APasswordWithOuterBlanksLogsInAsStored) {
  Json r = sync(args("acc-dana", "dana"));
  EXPECT_EQ(r["source"], "imap") << r["status_message"];
  EXPECT_EQ(r["status_message"], "Synchronized 0 message(s) via IMAP with STARTTLS.");
}

// Failures before any login name their cause, with curl's first line only.
TEST_F(MailboxSyncTest, TlsFailuresNameTheirCause) {
  SyncArgs strict = args("acc-alice", "alice");
  strict.port = dovecot_->imaps_port();
  strict.security = "SSL/TLS";
  strict.allow_insecure_ssl = false;
  EXPECT_EQ(sync(strict)["status_message"],
            "IMAP sync error: the certificate is not trusted (curl: (60) SSL certificate problem: "
            "self-signed certificate)");
  SyncArgs plain_port = args("acc-alice", "alice");
  plain_port.security = "SSL/TLS";
  EXPECT_THAT(
      sync(plain_port)["status_message"].get<std::string>(),
      StartsWith("IMAP sync error: the server does not speak TLS on this port (curl: (35) "));
}

TEST_F(MailboxSyncTest, RefusedLoginIsAnErrorAnswer) {
  Json alone = sync(args("acc-wrong", "alice"));
  EXPECT_EQ(alone["account_id"], "acc-wrong");
  EXPECT_EQ(alone["ok"], false);
  EXPECT_EQ(alone["source"], "error");
  EXPECT_EQ(alone["status_message"],
            "IMAP sync error: the server refused the login (curl: (67) Login denied)");

  deliver_to("alice@x.test", "still here");
  Json with_sandbox = sync(args("acc-wrong", "alice"));
  EXPECT_EQ(with_sandbox["ok"], true);
  EXPECT_EQ(with_sandbox["source"], "error");
  ASSERT_EQ(with_sandbox["emails"].size(), 1u);
  EXPECT_EQ(with_sandbox["emails"][0]["subject"], "still here");
}

TEST_F(MailboxSyncTest, OneSyncLogsInOnceForAllItsFetches) {
  const auto logins = [] {
    const std::string log = dovecot_->log();
    size_t n = 0;
    for (size_t at = log.find("Login: user=<alice>"); at != std::string::npos;
         at = log.find("Login: user=<alice>", at + 1))
      ++n;
    return n;
  };
  const size_t before = logins();
  SyncArgs a = args("acc-alice", "alice");
  a.max_messages = 50;
  Json r = sync(a);
  EXPECT_EQ(r["status_message"], "Synchronized 50 message(s) via IMAP with STARTTLS.");
  EXPECT_EQ(ids(r), imap_ids("acc-alice", alice_messages, 50));
  // One for the list and the unread list, one for all 50 fetches and the
  // flag restore.
  EXPECT_EQ(logins() - before, 2u) << dovecot_->log();
}

// The listing and the fetches are the real runs; between them a message goes.
TEST_F(MailboxSyncTest, MessageDeletedAfterTheListingDropsOnlyItself) {
  for (int i = 1; i <= 3; ++i)
    ASSERT_TRUE(
        dovecot_->doveadm({"save", "-u", "carol", "-m", "INBOX"}, seed_message("carol", i)));
  ImapTarget t;
  t.host = "127.0.0.1";
  t.port = dovecot_->imap_port();
  t.security = "STARTTLS";
  t.username = "carol";
  t.scheme = mail_scheme(MailProtocol::imap, t.port, t.security);
  t.password = "carol-pass";
  t.allow_insecure = true;
  CurlOutcome listed =
      run_curl_config_blocking(inbox_command_config(t, "UID SEARCH ALL").text().value());
  ASSERT_TRUE(listed && listed->succeeded());
  const auto uids = select_uids(search_uids(listed->output_text()), 50);
  ASSERT_THAT(uids, ElementsAreArray({"3", "2", "1"}));

  ASSERT_TRUE(dovecot_->doveadm({"expunge", "-u", "carol", "mailbox", "INBOX", "uid", "2"}));
  std::vector<std::string> got;
  for (const auto& e : fetch_imap_uids(t, "acc-carol", uids)) got.push_back(e.id + " " + e.subject);
  EXPECT_THAT(got, ElementsAreArray({"imap-acc-carol-3 message 3", "imap-acc-carol-1 message 1"}));
  // The last fetch works too after a missing one, and a missing last one
  // costs nothing before it.
  ASSERT_TRUE(dovecot_->doveadm({"expunge", "-u", "carol", "mailbox", "INBOX", "uid", "1"}));
  got.clear();
  for (const auto& e : fetch_imap_uids(t, "acc-carol", uids)) got.push_back(e.id);
  EXPECT_THAT(got, ElementsAreArray({"imap-acc-carol-3"}));
  ASSERT_TRUE(dovecot_->doveadm({"expunge", "-u", "carol", "mailbox", "INBOX", "all"}));
}

// A server whose fetches stall (a literal announced longer than what follows,
// a FETCH whose completion never comes) would hold a sync for curl's limit
// per message: the sync's own deadline ends it with the messages it has and
// says how many are missing. The fetches run newest first, so the faulty
// UIDs are the last ones asked for, and each of them alone would stall past
// the deadline.
TEST_F(MailboxSyncTest, AStallingServerCannotHoldTheSyncPastItsDeadline) {
  struct Case {
    testing::FetchFault fault;
    std::set<int> faulty;
  };
  const Case cases[] = {{testing::FetchFault::overlong_literal, {1, 2}},
                        {testing::FetchFault::never_completes, {1, 2, 3, 4, 5}}};
  for (const Case& c : cases) {
    testing::MisbehavingImap server(20, c.faulty, c.fault);
    ASSERT_NE(server.port(), 0);
    SyncArgs a = args("acc-alice", "alice");
    a.port = server.port();
    a.security = "None";
    a.max_messages = 20;
    a.deadline = std::chrono::seconds(8);
    const auto start = std::chrono::steady_clock::now();
    Json r = sync(a);
    const auto took = std::chrono::steady_clock::now() - start;
    const size_t missing = c.faulty.size();
    // Without the deadline each faulty fetch would wait out curl's 15 s.
    EXPECT_LT(took, a.deadline + std::chrono::seconds(6));
    EXPECT_EQ(r["source"], "imap");
    EXPECT_EQ(r["status_message"],
              std::to_string(20 - missing) + " of 20 messages synchronized; " +
                  std::to_string(missing) +
                  " could not be fetched: the server did not send them within 8 seconds (via "
                  "IMAP without encryption).");
    EXPECT_EQ(r["missing"], missing);
    EXPECT_THAT(ids(r),
                ElementsAreArray(imap_ids("acc-alice", 20, 20 - static_cast<int>(missing))));
    // The fetches set \Seen; stopped before it could take the flag off again,
    // the sync still did so in a run of its own.
    const auto commands = server.commands();
    EXPECT_THAT(commands, ::testing::Contains(StartsWith("UID STORE ")));
  }
}

// curl is put behind a wrapper first on PATH that logs each configuration
// and points the fetch of one UID at a UID the server does not have, then
// hands it to the real curl.
class WrappedCurlSyncTest : public MailboxSyncTest {
 protected:
  void SetUp() override {
    MailboxSyncTest::SetUp();
    curl_.emplace("curl",
                  "config=$(cat)\n"
                  "printf '%s\\n----\\n' \"$config\" >> \"$0.configs\"\n"
                  "printf '%s\\n' \"$config\" | sed 's/;UID=" +
                      fail_uid_ + "\"/;UID=999\"/' | exec /usr/bin/curl \"$@\"\n");
    log_ = curl_->dir() / "curl.configs";
  }
  void TearDown() override { curl_.reset(); }

  // The logged configuration texts of the IMAP runs, in order.
  std::vector<std::string> configs() {
    std::vector<std::string> out;
    std::string all = testing::read_file(log_);
    size_t pos = 0;
    while (true) {
      size_t end = all.find("\n----\n", pos);
      if (end == std::string::npos) break;
      std::string one = std::regex_replace(all.substr(pos, end - pos),
                                           std::regex("output = \"[^\"]*/pendrel-fetch-[^/\"]*/"),
                                           "output = \"{dir}/");
      if (one.find("url = ") != std::string::npos) out.push_back(one + "\n");
      pos = end + 6;
    }
    return out;
  }

  std::string fail_uid_ = "3";
  std::optional<testing::PathStandIn> curl_;
  std::filesystem::path log_;
};

TEST_F(WrappedCurlSyncTest, OneFailedFetchDropsOnlyThatMessage) {
  SyncArgs a = args("acc-bob", "bob");
  a.host = "\t127.0.0.1  ";
  Json r = sync(a);
  EXPECT_EQ(r["source"], "imap");
  // The answer says one is missing rather than passing four for all there is.
  EXPECT_EQ(r["status_message"],
            "4 of 5 messages synchronized; 1 could not be fetched: the server did not send them "
            "(via IMAP with STARTTLS).");
  EXPECT_EQ(r["missing"], 1);
  EXPECT_THAT(ids(r), ElementsAreArray({"imap-acc-bob-5", "imap-acc-bob-4", "imap-acc-bob-2",
                                        "imap-acc-bob-1"}));

  const std::string port = std::to_string(a.port);
  const std::string inbox = "url = \"imap://127.0.0.1:" + port + "/INBOX\"\n";
  const std::string tail =
      "max-time = 15\nsilent\nshow-error\nuser = \"bob:bob-pass\"\nssl-reqd\ninsecure\n";
  const std::string write_out = "write-out = \"%{urlnum} %{exitcode}\\\\n\"\n";
  // The fetches' lines go to standard error, which is not buffered.
  const std::string fetch_write_out = "write-out = \"%{stderr}%{urlnum} %{exitcode}\\\\n\"\n";
  // Two runs, two logins: the listing with the unread listing, then every
  // fetch, each with its own output file in a private directory (written
  // here as {dir}), with the flag restore.
  std::string fetch;
  for (int uid = 5; uid >= 1; --uid)
    fetch += "url = \"imap://127.0.0.1:" + port + "/INBOX;UID=" + std::to_string(uid) +
             "\"\noutput = \"{dir}/" + std::to_string(5 - uid) + "\"\n";
  std::vector<std::string> expected = {
      inbox + "request = \"UID SEARCH ALL\"\n" + tail + write_out + "fail-early\nnext\n" + inbox +
          "request = \"UID SEARCH UNSEEN\"\noutput = \"{dir}/unseen\"\n" + tail,
      fetch + "max-time = 15\nsilent\nshow-error\n" + fetch_write_out +
          "user = \"bob:bob-pass\"\nssl-reqd\ninsecure\nnext\n" + inbox +
          "request = \"UID STORE 5,4,3,2,1 -FLAGS (\\\\Seen)\"\noutput = \"{dir}/then\"\n" + tail};
  EXPECT_THAT(configs(), ElementsAreArray(expected));
}

TEST_F(WrappedCurlSyncTest, CallTokenIsUsedWithTheBareUserName) {
  SyncArgs a = args("acc-bob", "bob");  // a password is stored for acc-bob too
  a.oauth_token = "bob-pass";           // the test server takes the password as a token
  a.max_messages = 1;
  // The stored password would not be used, so it is not looked up either.
  testing::ArgvRecorder secret_tool("secret-tool", "/usr/bin/secret-tool");
  Json r = sync(a);
  EXPECT_THAT(secret_tool.calls(), ::testing::IsEmpty());
  EXPECT_EQ(r["source"], "imap") << r["status_message"];
  EXPECT_THAT(ids(r), ElementsAreArray({"imap-acc-bob-5"}));
  auto c = configs();
  ASSERT_FALSE(c.empty());
  EXPECT_THAT(c[0], HasSubstr("\noauth2-bearer = \"bob-pass\"\nuser = \"bob\"\nssl-reqd\n"));
}

TEST_F(WrappedCurlSyncTest, ValueWithALineBreakStartsNoRun) {
  SyncArgs a = args("acc-bob", "bob\nx");
  Json r = sync(a);
  EXPECT_EQ(r["source"], "error");
  EXPECT_EQ(r["ok"], false);
  EXPECT_EQ(r["status_message"], "IMAP sync error: " + std::string(kLineBreakRefusal));
  EXPECT_TRUE(configs().empty());
}

}  // namespace
}  // namespace pendrel::mail
