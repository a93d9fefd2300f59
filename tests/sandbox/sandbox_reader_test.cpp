// The sandbox reader against the sandbox stand-in: messages go in over SMTP
// (or are planted with odd keys) and are read back through the HTTP API.
#include "mail/sandbox_reader.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/netns.hpp"
#include "support/sandbox_server.hpp"

namespace pendrel::mail {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class SandboxReaderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new testing::SandboxServer(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(server_->running()) << server_->error();
    ASSERT_TRUE(server_->clear());
  }

  static std::string message(const std::string& from, const std::string& to,
                             const std::string& subject, const std::string& body) {
    return "From: " + from + "\r\nTo: " + to + "\r\nSubject: " + subject +
           "\r\nMessage-ID: <x@test>\r\n\r\n" + body + "\r\n";
  }

  static const SyncedEmail* by_subject(const std::vector<SyncedEmail>& list,
                                       const std::string& subject) {
    for (const auto& e : list)
      if (e.subject == subject) return &e;
    return nullptr;
  }

  static testing::SandboxServer* server_;
};

testing::SandboxServer* SandboxReaderTest::server_ = nullptr;

TEST_F(SandboxReaderTest, KeepsMessagesToOrFromTheAccountWithTheirFolder) {
  ASSERT_TRUE(server_->deliver(
      "me@example.test", {"friend@example.test"},
      message("Me <me@example.test>", "friend@example.test", "outgoing", "sent by me")));
  ASSERT_TRUE(server_->deliver(
      "friend@example.test", {"me@example.test"},
      message("Friend <friend@example.test>", "ME@Example.TEST", "incoming", "a < b & c")));
  ASSERT_TRUE(server_->deliver("me@example.test", {"me@example.test"},
                               message("me@example.test", "me@example.test", "self", "note")));
  ASSERT_TRUE(server_->deliver("x@example.test", {"y@example.test"},
                               message("x@example.test", "y@example.test", "unrelated", "no")));

  auto list = fetch_mailpit_messages("acc-1", "Me@Example.Test");
  ASSERT_EQ(list.size(), 3u);
  // The sandbox lists newest first and the reader keeps that order.
  EXPECT_EQ(list[0].subject, "self");
  EXPECT_EQ(list[1].subject, "incoming");
  EXPECT_EQ(list[2].subject, "outgoing");

  const SyncedEmail* out = by_subject(list, "outgoing");
  EXPECT_EQ(out->folder, "sent");
  EXPECT_EQ(out->from_name, "Me");
  EXPECT_EQ(out->from_email, "me@example.test");
  EXPECT_THAT(out->to, ElementsAre("friend@example.test"));

  const SyncedEmail* in = by_subject(list, "incoming");
  EXPECT_EQ(in->folder, "inbox");
  EXPECT_THAT(in->to, ElementsAre("ME@Example.TEST"));  // letter case kept
  // The sandbox's Text keeps the message's last line break; it is passed on
  // unchanged, while the preview comes from its trimmed Snippet.
  EXPECT_EQ(in->body_text, "a < b & c\n");
  EXPECT_EQ(in->body_html, "<div style=\"white-space: pre-wrap;\">a &lt; b &amp; c\n</div>");
  EXPECT_EQ(in->preview, "a < b & c");
  EXPECT_FALSE(in->is_read);
  EXPECT_THAT(in->cc, IsEmpty());
  EXPECT_EQ(in->account_id, "acc-1");

  const SyncedEmail* self = by_subject(list, "self");
  EXPECT_EQ(self->folder, "inbox");
  EXPECT_EQ(self->from_name, "me@example.test");  // no display name: the address

  // Ids and dates come from the sandbox's own summary.
  Json summaries = server_->messages();
  ASSERT_TRUE(summaries.is_object());
  ASSERT_EQ(summaries["messages"].size(), 4u);
  const Json& self_summary = summaries["messages"][1];  // [0] is the unrelated one
  EXPECT_EQ(list[0].id, "mailpit-acc-1-" + self_summary["ID"].get<std::string>());
  EXPECT_EQ(list[0].date, self_summary["Created"].get<std::string>());
}

TEST_F(SandboxReaderTest, KeepsTheHtmlBodyAsTheSandboxGivesIt) {
  const std::string html_message =
      "From: a@example.test\r\nTo: me@example.test\r\nSubject: html\r\n"
      "Content-Type: text/html; charset=utf-8\r\n\r\n<p>Hello <b>there</b></p>\r\n";
  ASSERT_TRUE(server_->deliver("a@example.test", {"me@example.test"}, html_message));
  auto list = fetch_mailpit_messages("acc", "me@example.test");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_THAT(list[0].body_html, ::testing::HasSubstr("<p>Hello <b>there</b></p>"));
}

TEST_F(SandboxReaderTest, ReadsPlantedAnswersWithMissingAndOddKeys) {
  const Json to_me = Json::array({{{"Address", "me@x.test"}}});
  // Planted entries are listed newest first, so the last planted comes first.
  struct Plant {
    Json summary;
    std::string detail;
  };
  const std::string long_text(200, 'z');
  std::vector<Plant> plants = {
      {{{"From", {{"Name", ""}, {"Address", "s@x.test"}}}, {"To", to_me}}, "{}"},  // no ID
      {{{"ID", ""}, {"To", to_me}}, "{}"},
      {{{"ID", 7}, {"To", to_me}}, "{}"},
      {{{"ID", "not-json"}, {"To", to_me}, {"Snippet", "from snippet"}, {"Subject", nullptr}},
       "<html>oops</html>"},
      {{{"ID", "no-snippet"}, {"To", to_me}, {"Subject", 42}, {"Read", "yes"}},
       Json{{"Text", long_text}}.dump()},
      {{{"ID", "empty-bodies"},
        {"To", to_me},
        {"Subject", ""},
        {"Read", true},
        {"Created", "2025-01-02T03:04:05Z"},
        {"Snippet", std::string(200, 'y')}},
       Json{{"Text", ""}, {"HTML", ""}}.dump()},
      {{{"ID", "other"}, {"To", Json::array({{{"Address", "else@x.test"}}})}}, "{}"},
  };
  for (const auto& p : plants) ASSERT_TRUE(server_->plant(p.summary, p.detail));

  auto list = fetch_mailpit_messages("a", "me@x.test");
  ASSERT_EQ(list.size(), 3u);

  const SyncedEmail& empty = list[0];
  EXPECT_EQ(empty.id, "mailpit-a-empty-bodies");
  EXPECT_EQ(empty.subject, "");
  EXPECT_TRUE(empty.is_read);
  EXPECT_EQ(empty.date, "2025-01-02T03:04:05Z");
  EXPECT_EQ(empty.preview, std::string(140, 'y'));
  EXPECT_EQ(empty.body_html, "<div style=\"white-space: pre-wrap;\"></div>");
  EXPECT_EQ(empty.from_name, "");
  EXPECT_EQ(empty.from_email, "");

  const SyncedEmail& no_snippet = list[1];
  EXPECT_EQ(no_snippet.subject, "(No Subject)");
  EXPECT_FALSE(no_snippet.is_read);
  EXPECT_EQ(no_snippet.preview, std::string(140, 'z'));
  EXPECT_EQ(no_snippet.body_text, long_text);
  EXPECT_EQ(no_snippet.date, "2026-10-16T09:00:00Z");

  const SyncedEmail& not_json = list[2];
  EXPECT_EQ(not_json.subject, "(No Subject)");
  EXPECT_EQ(not_json.body_text, "");
  EXPECT_EQ(not_json.body_html, "");
  EXPECT_EQ(not_json.preview, "from snippet");
  EXPECT_EQ(not_json.folder, "inbox");
}

TEST_F(SandboxReaderTest, EmptyAccountAddressMatchesEmptyAddresses) {
  ASSERT_TRUE(server_->plant({{"ID", "blank-to"}, {"To", Json::array({{{"Address", ""}}})}}, "{}"));
  ASSERT_TRUE(server_->plant({{"ID", "no-address"}, {"To", Json::array({{{"Name", "n"}}})}}, "{}"));
  auto list = fetch_mailpit_messages("a", "");
  // "no-address" has no To address and a missing sender address, which reads
  // as empty and so matches; "blank-to" matches through its To entry.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, "mailpit-a-no-address");
  EXPECT_THAT(list[0].to, IsEmpty());
  EXPECT_EQ(list[0].folder, "sent");
  EXPECT_EQ(list[1].id, "mailpit-a-blank-to");
  EXPECT_THAT(list[1].to, ElementsAre(""));
  EXPECT_EQ(list[1].folder, "inbox");
}

TEST(SandboxReaderWithoutSandbox, AnswersAnEmptyList) {
  // The lock only orders the suites of one CTest run; a parallel run may hold
  // 8025 with messages for this address, so look from a network of our own.
  PENDREL_RUN_IN_PRIVATE_NETNS();
  ASSERT_FALSE(testing::port_accepts(testing::SandboxServer::http_port));
  EXPECT_THAT(fetch_mailpit_messages("a", "me@x.test"), IsEmpty());
}

}  // namespace
}  // namespace pendrel::mail
