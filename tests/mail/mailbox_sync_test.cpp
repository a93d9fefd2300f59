// The decisions of a synchronisation without any server: limits, the search
// answer, UID selection, configuration lines, and records built from raw
// messages (including the fixture messages under tests/fixtures/messages).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "mail/mailbox_sync_core.hpp"
#include "mail/message_parser.hpp"
#include "support/temp_home.hpp"
#include "text/text.hpp"

namespace pendrel::mail {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// sync_limit turns an absent count into 15 and clamps a given count into 1..50. For example, 0
// becomes 1, 51 and UINT64_MAX become 50, and 1, 3 and 50 pass through unchanged.
TEST(SyncLimit, DefaultsAndBounds) {
  const std::pair<std::optional<uint64_t>, size_t> cases[] = {
      {std::nullopt, 15}, {0, 1}, {1, 1}, {3, 3}, {50, 50}, {51, 50}, {UINT64_MAX, 50}};
  for (const auto& [given, limit] : cases) EXPECT_EQ(sync_limit(given), limit);
}

TEST(SearchUids, JoinsSearchLinesAndSkipsTheRest) {
  // One untagged '* SEARCH' line followed by CR LF gives its numbers as strings, in the order the
  // server sent them.
  EXPECT_THAT(search_uids("* SEARCH 1 2 3\r\n"), ElementsAre("1", "2", "3"));
  // The UIDs from several SEARCH lines are joined in order. The lowercase 'search' line and the
  // tagged 'A OK' line give nothing. A token with a non-digit such as x5 is skipped while its
  // neighbours stay, and a tab separates UIDs the way a space does.
  EXPECT_THAT(search_uids("* SEARCH 4 x5 6\r\n* search 7\r\nA OK\r\n* SEARCH 8\t9\r\n"),
              ElementsAre("4", "6", "8", "9"));
  // A SEARCH line with no numbers and an empty answer both give an empty list, not a failure.
  EXPECT_THAT(search_uids("* SEARCH\r\n"), IsEmpty());
  EXPECT_THAT(search_uids(""), IsEmpty());
  // A leading space stops the first line from counting as a search line. A bare LF ends a line
  // just as CR LF does, and the last line needs no line end. Signed numbers are not UIDs, so only
  // 10 survives.
  EXPECT_THAT(search_uids(" * SEARCH 1\n* SEARCH -2 +3 10"), ElementsAre("10"));
}

TEST(SelectUids, KeepsTheLastNewestFirst) {
  std::vector<std::string> ten;
  for (int i = 1; i <= 10; ++i) ten.push_back(std::to_string(i));
  // From UIDs 1 to 10 with a limit of 3, only the last three of the list are kept, and they come
  // back reversed: 10, 9, 8.
  EXPECT_THAT(select_uids(ten, 3), ElementsAre("10", "9", "8"));
  // A limit larger than the list keeps all of it, still reversed.
  EXPECT_THAT(select_uids({"5", "7"}, 15), ElementsAre("7", "5"));
  // An empty list gives an empty selection for any limit.
  EXPECT_THAT(select_uids({}, 15), IsEmpty());
}

// The host carries surrounding blanks and a tab. Every expected URL below shows it trimmed, so
// each config and status built from this target also checks that trimming. The scheme comes from
// mail_scheme using the same port and security.
ImapTarget target(uint16_t port, std::string security) {
  ImapTarget t;
  t.host = "  mail.example.test \t";
  t.port = port;
  t.security = std::move(security);
  t.username = "jo";
  t.scheme = mail_scheme(MailProtocol::imap, port, t.security);
  return t;
}

TEST(SyncConfig, ListAndFetchLinesInOrder) {
  ImapTarget t = target(1143, "STARTTLS");
  // A double quote in the password is written as backslash-quote inside the quoted user value, so
  // it cannot end the value early.
  t.password = "p\"w";
  t.allow_insecure = true;
  // The search goes to INBOX through a request line. The fixed lines (max-time 15, silent,
  // show-error) come after the request and before the credentials, in exactly this order.
  EXPECT_EQ(inbox_command_config(t, "UID SEARCH ALL").text().value(),
            "url = \"imap://mail.example.test:1143/INBOX\"\n"
            "request = \"UID SEARCH ALL\"\n"
            "max-time = 15\nsilent\nshow-error\n"
            "user = \"jo:p\\\"w\"\n"
            "ssl-reqd\ninsecure\n");
  // All fetches in one run, each URL followed by its own output file.
  EXPECT_EQ(message_fetch_config(t, {{"42", "/tmp/d/0"}, {"7", "/tmp/d/1"}}).text().value(),
            "url = \"imap://mail.example.test:1143/INBOX;UID=42\"\n"
            "output = \"/tmp/d/0\"\n"
            "url = \"imap://mail.example.test:1143/INBOX;UID=7\"\n"
            "output = \"/tmp/d/1\"\n"
            "max-time = 15\nsilent\nshow-error\n"
            "write-out = \"%{stderr}%{urlnum} %{exitcode}\\\\n\"\n"
            "user = \"jo:p\\\"w\"\n"
            "ssl-reqd\ninsecure\n");
}

TEST(SyncConfig, EachFetchIsJudgedByItsOwnLine) {
  // Each line reads '{index} {exit code}'. 0 marks success and any other code marks failure. An
  // index that has no line at all, 3 here, stays false.
  EXPECT_THAT(fetch_successes("0 0\n1 78\n2 0\n", 4), ElementsAre(true, false, true, false));
  // Lines that are not "{index} {status}" and indexes out of range count for nothing.
  EXPECT_THAT(fetch_successes("x 0\n9 0\n1 0 extra\n 0\n1 0", 2), ElementsAre(false, true));
  // Empty output proves no fetch succeeded, so every slot is false.
  EXPECT_THAT(fetch_successes("", 2), ElementsAre(false, false));
}

// The lines arrive while the run goes on, cut anywhere: each finished fetch
// is named once its line is whole, in the order of the lines, and the fetches
// named are those the whole output judges as ended well.
TEST(SyncConfig, FetchesAreNamedAsTheirLinesComeIn) {
  // The output mixes an error line, a failed fetch (1), out-of-range indexes (12 and 9), a line
  // with extra text (4) and a final '5 0' with no line end. Only 0, 3 and 2 can be named while
  // streaming, yet the whole output also counts 5 as a success.
  const std::string out =
      "0 0\ncurl: (78) Mail not found\n1 78\n3 0\n12 0\n2 0\n4 0 extra\n9 0\n5 0";
  // Feeding chunks of 1, 2, 5 and 7 bytes, and then the whole output in one piece, checks that
  // feed buffers partial lines and reports each index only once its newline arrives, whatever the
  // cut.
  for (const size_t cut : {size_t{1}, size_t{2}, size_t{5}, size_t{7}, out.size()}) {
    SCOPED_TRACE(cut);
    std::vector<size_t> named;
    // The callback runs as each successful line completes. Collecting its indexes in named lets
    // the test compare their order with the line order.
    FetchProgress progress(6, [&](size_t i) { named.push_back(i); });
    for (size_t at = 0; at < out.size(); at += cut) progress.feed(out.substr(at, cut));
    // The last line has no line end yet: it is left to the whole output.
    EXPECT_THAT(named, ElementsAre(0u, 3u, 2u));
    EXPECT_THAT(fetch_successes(out, 6), ElementsAre(true, false, true, true, false, true));
  }
}

TEST(SyncConfig, SchemeAndTokenRules) {
  ImapTarget implicit = target(993, "None");
  implicit.token = "tok";
  // When a token is set it is sent as the OAuth2 bearer, and the user line holds the username
  // alone. The password appears nowhere in the config.
  implicit.password = "ignored";
  EXPECT_EQ(message_fetch_config(implicit, {{"1", "f"}}).text().value(),
            "url = \"imaps://mail.example.test:993/INBOX;UID=1\"\n"
            "output = \"f\"\n"
            "max-time = 15\nsilent\nshow-error\n"
            "write-out = \"%{stderr}%{urlnum} %{exitcode}\\\\n\"\n"
            "oauth2-bearer = \"tok\"\nuser = \"jo\"\n");
  ImapTarget broken = target(143, "None");
  // A line break in a credential is refused instead of being written, because each option occupies
  // one line of the config. text() then carries kLineBreakRefusal as its error.
  broken.password = "a\nb";
  auto refused = inbox_command_config(broken, "UID SEARCH ALL").text();
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), kLineBreakRefusal);
}

// The status names the security the runs used, which the scheme and the
// required STARTTLS decide, not the one a setting's name suggests.
TEST(SyncStatus, NamesTheSecurityUsedAndWhatIsMissing) {
  // Port 993 always gives IMAPS. Otherwise port 143 or a STARTTLS setting gives STARTTLS, and an
  // SSL/TLS setting on 1143 still gives IMAPS. Only 1143 with None runs unencrypted.
  const std::tuple<uint16_t, std::string, std::string> cases[] = {
      {993, "SSL/TLS", "IMAPS"},
      {993, "None", "IMAPS"},
      {143, "None", "IMAP with STARTTLS"},
      {1143, "STARTTLS", "IMAP with STARTTLS"},
      {1143, "None", "IMAP without encryption"},
      {1143, "SSL/TLS", "IMAPS"},
  };
  for (const auto& [port, security, used] : cases)
    EXPECT_EQ(security_used(target(port, security)), used) << port << " " << security;
  const ImapTarget plain = target(1143, "None");
  // With nothing missing, the status is one sentence giving the stored count and the security
  // used.
  EXPECT_EQ(sync_status(0, 0, false, sync_deadline, plain),
            "Synchronized 0 message(s) via IMAP without encryption.");
  // Two messages are missing beside 18 stored, so the total is 20. Because the third argument is
  // true, the reason adds 'within 60 seconds', the span the expected text shows for sync_deadline.
  EXPECT_EQ(sync_status(18, 2, true, sync_deadline, plain),
            "18 of 20 messages synchronized; 2 could not be fetched: the server did not send "
            "them within 60 seconds (via IMAP without encryption).");
  // With the third argument false, the reason stops at 'did not send them'. Whenever messages are
  // missing, the security moves into parentheses at the end.
  EXPECT_EQ(sync_status(0, 3, false, sync_deadline, target(993, "SSL/TLS")),
            "0 of 3 messages synchronized; 3 could not be fetched: the server did not send them "
            "(via IMAPS).");
}

// ---- records ------------------------------------------------------------

TEST(ImapRecord, FallbacksForMissingHeaders) {
  // A message whose only header is unrelated gets every fallback. The id joins 'imap', the account
  // and the UID with dashes, for example 'acc' and '7' give 'imap-acc-7'.
  SyncedEmail e = imap_record("acc", "7", "X-Other: 1\r\n\r\nplain & simple");
  EXPECT_EQ(e.id, "imap-acc-7");
  EXPECT_EQ(e.account_id, "acc");
  EXPECT_EQ(e.from_name, "Unknown Sender");
  EXPECT_EQ(e.from_email, unknown_sender_address);
  EXPECT_THAT(e.to, IsEmpty());
  EXPECT_THAT(e.cc, IsEmpty());
  EXPECT_EQ(e.subject, "(No Subject)");
  // A missing Date header gives the fixed timestamp asserted here. The empty 'Date:' header tested
  // further down stays empty instead.
  EXPECT_EQ(e.date, "2026-10-16T09:00:00Z");
  EXPECT_EQ(e.body_text, "plain & simple");
  // With no HTML part, body_html is the plain text escaped and wrapped, so the '&' becomes '&amp;'
  // inside the wrapper.
  EXPECT_EQ(e.body_html, plain_text_to_html("plain & simple"));
  // Each synced record starts unread, in the 'inbox' folder.
  EXPECT_FALSE(e.is_read);
  EXPECT_EQ(e.folder, "inbox");
}

TEST(ImapRecord, HeadersPassedOnAsTheRulesSay) {
  SyncedEmail e = imap_record("a", "1",
                              "From: \"Lab North\" <lab@x.test>\n"
                              "To: \"Doe, Jane\" <jane@x.test>, <>, bob@x.test\n"
                              "Cc: c@x.test\n"
                              "Subject: =?UTF-8?Q?"
                              "?=\n"
                              "Date: not a date at all\n"
                              "Content-Type: text/html\n\n<p>Only <b>html</b></p>");
  EXPECT_EQ(e.from_name, "Lab North");
  // The quoted display name loses its quotes, and the angle address becomes from_email.
  EXPECT_EQ(e.from_email, "lab@x.test");
  // The comma inside the quoted name ends no entry; the empty <> gives none.
  EXPECT_THAT(e.to, ElementsAre("jane@x.test", "bob@x.test"));
  EXPECT_THAT(e.cc, ElementsAre("c@x.test"));
  // The subject is an encoded word with empty text. It decodes to an empty string, which falls
  // back to '(No Subject)' just like a missing header.
  EXPECT_EQ(e.subject, "(No Subject)");
  // A Date that cannot be read as a date is passed on as written, not replaced by the fallback.
  EXPECT_EQ(e.date, "not a date at all");
  // For an HTML-only message, the text is html_to_text of the markup: tags become spaces, then
  // blanks collapse and the ends are trimmed, so '<p>Only <b>html</b></p>' gives 'Only html'. The
  // preview is taken from that text.
  EXPECT_EQ(e.body_text, "Only html");
  EXPECT_EQ(e.preview, "Only html");
  EXPECT_EQ(e.body_html, "<p>Only <b>html</b></p>");
}

TEST(ImapRecord, FromOfSeveralAuthorsNamesTheFirst) {
  // Only the first author of a From list is used. A comma inside quotes does not split the list, a
  // comment after a bare address supplies the name, and an empty angle address leaves from_email
  // empty while keeping the name.
  const std::pair<std::string, std::pair<std::string, std::string>> cases[] = {
      {"Ann Smith <ann@x.test>, Bob Jones <bob@x.test>", {"Ann Smith", "ann@x.test"}},
      {"\"Smith, Ann\" <ann@x.test>, bob@x.test", {"Smith, Ann", "ann@x.test"}},
      {"ann@x.test (Ann), Bob <bob@x.test>", {"Ann", "ann@x.test"}},
      {"Undisclosed <>", {"Undisclosed", ""}},
  };
  for (const auto& [from, want] : cases) {
    // Each message holds only the From header and a one-character body, so only the From parsing
    // varies.
    SyncedEmail e = imap_record("a", "1", "From: " + from + "\n\nx");
    EXPECT_EQ(e.from_name, want.first) << from;
    EXPECT_EQ(e.from_email, want.second) << from;
  }
}

// A message with no text part has an empty body, preview and HTML, however
// large its image.
TEST(ImapRecord, ImageOnlyMessageHasNoBody) {
  SyncedEmail e = imap_record(
      "a", "1",
      "From: c@x.test\nContent-Type: image/jpeg\nContent-Transfer-Encoding: base64\n\n/9j/4AAQ");
  // The base64 image part is neither decoded nor read as text, so text, HTML and preview all stay
  // empty.
  EXPECT_EQ(e.body_text, "");
  EXPECT_EQ(e.body_html, "");
  EXPECT_EQ(e.preview, "");
}

TEST(ImapRecord, EmptyDateStaysEmptyAndPreviewIsCutAtCodePoints) {
  std::string body;
  // 150 copies of a two-byte UTF-8 character make 300 bytes, more than a preview keeps.
  for (int i = 0; i < 150; ++i) body += "\u00e9";
  // 'Date:' with nothing after it stays empty and does not take the fallback used for a missing
  // header.
  SyncedEmail e = imap_record("a", "1", "Date:\nSubject: s\n\n" + body);
  EXPECT_EQ(e.date, "");
  EXPECT_EQ(e.preview.size(), 280u);  // 140 two-byte characters
  // The preview stops after 140 code points, which is 280 bytes here. A cut by byte count could
  // have split a character in half.
  EXPECT_EQ(e.preview, body.substr(0, 280));
}

// sync_result wraps the records with the account, the ok flag, the source, the status message and
// the missing count. Its compact JSON must keep exactly this key order.
TEST(SyncResult, KeysInOrder) {
  SyncedEmail e = imap_record("a", "1", "From: f@x\nSubject: s\nDate: d\n\nt");
  // The last argument is the missing count, which becomes the final key 'missing'.
  Json j = sync_result("a", true, "imap", "m", {e}, 2);
  const std::string text = to_compact_json(j);
  EXPECT_TRUE(
      text.starts_with("{\"account_id\":\"a\",\"ok\":true,\"source\":\"imap\","
                       "\"status_message\":\"m\",\"emails\":[{"));
  EXPECT_TRUE(text.ends_with("}],\"missing\":2}")) << text;
  std::vector<std::string> keys;
  // items() walks the keys in their stored order, so ElementsAre checks the order of the email
  // fields and not just which fields are present.
  for (auto& [k, v] : j["emails"][0].items()) keys.push_back(k);
  EXPECT_THAT(keys,
              ElementsAre("id", "account_id", "from_name", "from_email", "to", "cc", "subject",
                          "preview", "body_html", "body_text", "date", "is_read", "folder"));
}

// ---- fixture messages ---------------------------------------------------

// Each tests/fixtures/messages/NAME.eml has NAME.json holding the record
// fields expected from it (id and account_id aside), built from its raw
// bytes as the sync does.
class MessageFixtures : public ::testing::TestWithParam<const char*> {};

TEST_P(MessageFixtures, GiveTheirExpectedRecords) {
  // PENDREL_SOURCE_DIR is a macro that names the source tree, so the fixtures are found whatever
  // the working directory is.
  const auto dir = std::filesystem::path(PENDREL_SOURCE_DIR) / "tests/fixtures/messages";
  const std::string name = GetParam();
  // A fixture name without its .eml file fails here, before any parsing.
  ASSERT_TRUE(std::filesystem::exists(dir / (name + ".eml")));
  Json expected = Json::parse(testing::read_file(dir / (name + ".json")));
  const std::string raw = testing::read_file(dir / (name + ".eml"));
  // The account 'fx' and UID '9' are fixed, so the id check can be exact. The JSON files leave out
  // id and account_id.
  Json actual = to_json(imap_record("fx", "9", raw));
  EXPECT_EQ(actual["id"], "imap-fx-9");
  // Only the keys listed in the JSON file are compared, so a fixture can pin down just some of the
  // fields.
  for (auto& [key, value] : expected.items()) EXPECT_EQ(actual[key], value) << key;
}

// Each name needs both NAME.eml and NAME.json in tests/fixtures/messages.
INSTANTIATE_TEST_SUITE_P(
    Messages, MessageFixtures,
    ::testing::Values("nested_alternative_in_mixed", "base64_html", "qp_soft_breaks",
                      "invalid_utf8", "folded_headers_lf", "html_only_related",
                      "latin1_word_and_body", "koi8r_body", "windows1252_subject",
                      "comment_addresses", "headerless_first_part", "rfc2231_boundary",
                      "group_recipients", "quoted_commas", "charset_labels", "latin1_curly_quotes",
                      "adjacent_encoded_words", "text_part_with_boundary", "image_only",
                      "several_authors", "encoded_word_address", "ucs4_charset"));

}  // namespace
}  // namespace pendrel::mail
