// What a sent message looks like on the wire, through the real command and
// curl against a recorder that keeps the bytes before un-stuffing, and what an
// independent reader (Python's email package) makes of it: it must read back
// exactly what was typed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "mail/mail_sender.hpp"
#include "mail/settings.hpp"
#include "send_fixture.hpp"
#include "support/python_email.hpp"
#include "support/sandbox_server.hpp"
#include "support/smtp_server.hpp"

namespace pendrel::mail {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

// One address as a reader should list it; an empty name means the address was given bare, and the
// reader's entry is then formatted as " <address>" with a leading space.
struct Named {
  std::string name;
  std::string address;
};

// One parametrised case. The label names the test. The edit runs after the test's common defaults,
// so it overrides them. To and cc are the expected recipients in order; the RCPT TO list is built
// from all of to, then all of cc.
struct WireCase {
  std::string label;
  void (*edit)(SendArgs&);
  // What a reader must show; an empty subject means "as typed".
  std::string subject;
  std::vector<Named> to;
  std::vector<Named> cc;
  // Prints only the label, so failure output names the case instead of dumping its fields.
  friend void PrintTo(const WireCase& c, std::ostream* os) { *os << c.label; }
};

// The message as its reader gets it: each line's first dot of the stuffing
// taken away again.
std::string unstuffed(const std::string& wire) {
  std::string out;
  out.reserve(wire.size());
  bool line_start = true;
  for (size_t i = 0; i < wire.size(); ++i) {
    // Only one dot is removed at a line start. For example, "a\r\n..b" becomes "a\r\n.b", and a
    // line of just "." becomes empty.
    if (line_start && wire[i] == '.') ++i;
    // A dot that was the last byte leaves i at the end, and reading wire[i] there would go past
    // the data.
    if (i == wire.size()) break;
    out += wire[i];
    // A line starts only after LF, so a lone CR does not make the next dot removable.
    line_start = wire[i] == '\n';
  }
  return out;
}

// Splits on CR LF only; a CR LF at the very end adds no empty last line. For example, "A\r\n\r\nB"
// gives {"A", "", "B"}. The empty middle entry is what marks the header/body boundary below.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t nl; (nl = text.find("\r\n", start)) != std::string::npos; start = nl + 2)
    out.push_back(text.substr(start, nl - start));
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

// Every line break of the typed HTML as CR LF, and the message's final one.
std::string body_as_read(const std::string& html) {
  std::string out;
  for (size_t i = 0; i < html.size(); ++i) {
    if (html[i] == '\r' || html[i] == '\n') {
      // A CR LF pair counts as one break, and a lone CR or lone LF becomes CR LF too. For example,
      // "end </p>\r.x" reads back as "end </p>\r\n.x".
      if (html[i] == '\r' && i + 1 < html.size() && html[i + 1] == '\n') ++i;
      out += "\r\n";
    } else {
      out += html[i];
    }
  }
  return out + "\r\n";
}

long local_offset_minutes(time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  // tm_gmtoff is seconds east of UTC at that instant, with daylight saving applied. For example,
  // 7200 becomes 120.
  return tm.tm_gmtoff / 60;
}

// A body as the composer builds it from a long typed text: the line breaks
// are <br/> without a line end, so one paragraph is one long line.
std::string long_typed_body() {
  std::string typed;
  // The loop appends whole entries until at least 1710 bytes are typed. The text has '=', which
  // quoted-printable must encode, as well as angle brackets and '&'.
  for (int i = 0; typed.size() < 1710; ++i)
    typed += "Line " + std::to_string(i) + " of the notes, <ada@example.org> & co. = fine<br/>";
  // After one LF come 5000 bytes with no break at all, so the encoder has to soft-break that
  // single word.
  return "<p>" + typed + "</p>\n" + std::string(5000, 'x');
}

std::string long_subject() {
  std::string s;
  while (s.size() < 1209) s += "agenda item ";
  // Twelve-byte pieces: 101 of them make 1212 bytes, cut back to 1209, ending in "agenda it". That
  // is longer than the 998-byte line limit, so the header must be folded.
  return s.substr(0, 1209);
}

class WireFormat : public SendTest, public ::testing::WithParamInterface<WireCase> {
 protected:
  void SetUp() override {
    testing::SmtpOptions options;
    options.mode = testing::SmtpMode::tls;
    options.raw = true;
    // The server is built here rather than as a member initialiser, so its options can be set
    // first and a start error can stop the test through ASSERT.
    server_.emplace(std::move(options));
    ASSERT_TRUE(server_->error().empty()) << server_->error();
    ASSERT_TRUE(sandbox_.running()) << sandbox_.error();
    // Emptied so that messages() later sees only this test's send.
    ASSERT_TRUE(sandbox_.clear());
    // HOME is fresh for each test, so the account needs its password written before the send can
    // log in.
    store_password("acc-7", "secret");
  }

  std::optional<testing::SmtpServer> server_;
  testing::SandboxServer sandbox_;
};

TEST_P(WireFormat, ServersTakeItAndAStandardReaderShowsWhatWasTyped) {
  const WireCase& c = GetParam();
  SendArgs a = make_args(server_->port());
  // Matches the recorder's tls mode.
  a.smtp_security = "SSL/TLS";
  a.allow_insecure_ssl = true;
  // These reset the sample arguments to one bare recipient, no Cc and a short body, so each case's
  // edit changes only what it is testing.
  a.to = {"bob@example.test"};
  a.cc.clear();
  a.body_html = "<p>Hello</p>";
  c.edit(a);
  auto r = send(a);
  ASSERT_TRUE(r) << r.error();
  // rfind at position 0 returning 0 is a starts-with check.
  ASSERT_EQ((*r)["status_message"].get<std::string>().rfind("Dispatched via", 0), 0u) << *r;
  auto got = server_->received();
  ASSERT_EQ(got.size(), 1u) << server_->log();
  const std::string& wire = got[0].data;

  // The envelope: bare addresses, and a proper name in the greeting.
  EXPECT_EQ(got[0].ehlo, mail_module_settings().message_id_domain);
  EXPECT_EQ(got[0].mail_from, "<ada@example.org>");
  std::vector<std::string> rcpt;
  for (const auto* list : {&c.to, &c.cc})
    for (const auto& n : *list) rcpt.push_back("<" + n.address + ">");
  EXPECT_THAT(got[0].rcpt_to, ElementsAreArray(rcpt));
  // No SMTP command may reveal a temporary message file name.
  for (const auto& command : got[0].commands) EXPECT_THAT(command, Not(HasSubstr("pendrel-msg")));

  // The wire: seven-bit text, CR LF line ends only, short lines, and every
  // line that begins with a dot stuffed.
  for (size_t i = 0; i < wire.size(); ++i) {
    // ASSERT stops at the first bad byte instead of reporting every later one.
    ASSERT_LT(static_cast<unsigned char>(wire[i]), 0x80u) << "8-bit byte at " << i;
    if (wire[i] == '\n') {
      ASSERT_TRUE(i > 0 && wire[i - 1] == '\r') << "bare LF at " << i;
    }
    if (wire[i] == '\r') {
      ASSERT_TRUE(i + 1 < wire.size() && wire[i + 1] == '\n') << "bare CR at " << i;
    }
  }
  const auto lines = lines_of(wire);
  bool in_body = false;
  std::vector<std::string> header_names;
  for (const auto& line : lines) {
    // The 998-byte limit holds for every line, header or body.
    EXPECT_LE(line.size(), 998u);
    if (in_body) {
      // Body lines must stay within 76, the quoted-printable limit, so long words need soft
      // breaks.
      EXPECT_LE(line.size(), 76u) << line;
      if (line.starts_with(".")) {
        // A body line beginning with a dot must carry the doubled dot on the wire.
        EXPECT_TRUE(line.starts_with("..")) << "unstuffed dot line: " << line;
      }
    } else if (line.empty()) {
      in_body = true;
    } else if (line[0] != ' ' && line[0] != '\t') {
      header_names.push_back(line.substr(0, line.find(':')));
    }
  }
  std::vector<std::string> expected_names = {"From", "To"};
  if (!c.cc.empty()) expected_names.push_back("Cc");
  for (const char* n : {"Subject", "Date", "Message-ID", "MIME-Version", "Content-Type",
                        "Content-Transfer-Encoding", "X-Mailer"})
    expected_names.push_back(n);
  EXPECT_EQ(header_names, expected_names) << wire.substr(0, 2000);

  // The sandbox got the same message.
  const std::string message = unstuffed(wire);
  Json list = sandbox_.messages();
  ASSERT_EQ(list["messages"].size(), 1u);
  EXPECT_EQ(sandbox_.raw(list["messages"][0]["ID"].get<std::string>()), message);

  // What a standard reader shows.
  auto read = testing::read_with_python_email(message);
  ASSERT_TRUE(read) << read.error();
  const Json& m = *read;
  // The reader's defect list must be empty.
  EXPECT_EQ(m["defects"], Json::array()) << m.dump();
  EXPECT_EQ(m["subject"], c.subject.empty() ? a.subject : c.subject);
  ASSERT_EQ(m["from"].size(), 1u);
  EXPECT_EQ(m["from"][0]["name"], a.from_name);
  EXPECT_EQ(m["from"][0]["address"], "ada@example.org");
  // A missing field is not an array and gives an empty list, so a case without Cc compares against
  // an empty expectation.
  auto named = [](const Json& list) {
    std::vector<std::string> out;
    if (list.is_array())
      for (const auto& e : list)
        out.push_back(e["name"].get<std::string>() + " <" + e["address"].get<std::string>() + ">");
    return out;
  };
  auto expected_named = [](const std::vector<Named>& list) {
    std::vector<std::string> out;
    for (const auto& n : list) out.push_back(n.name + " <" + n.address + ">");
    return out;
  };
  EXPECT_EQ(named(m["to"]), expected_named(c.to));
  EXPECT_EQ(named(m["cc"]), expected_named(c.cc));
  std::smatch id;
  // The digits before ".acc-7@" are read as the send time in epoch seconds. The Date header must
  // match them exactly, with the local offset in force at that second.
  ASSERT_TRUE(std::regex_search(message, id, std::regex(R"(Message-ID: <(\d+)\.acc-7@)")));
  const long long sent = std::stoll(id[1]);
  EXPECT_EQ(m["date_epoch"], sent);
  EXPECT_EQ(m["date_offset_minutes"], local_offset_minutes(static_cast<time_t>(sent)));
  EXPECT_EQ(m["content_type"], "text/html");
  EXPECT_EQ(m["charset"], "utf-8");
  EXPECT_EQ(m["transfer_encoding"], "quoted-printable");
  // The typed HTML must come back unchanged except for its line breaks.
  EXPECT_EQ(m["body"], body_as_read(a.body_html));
}

// The recipient left by the test's defaults, with no name.
const std::vector<Named> kBob = {{"", "bob@example.test"}};

INSTANTIATE_TEST_SUITE_P(
    Cases, WireFormat,
    ::testing::Values(
        WireCase{"LongTypedBodyAndALongLine",
                 [](SendArgs& a) {
                   a.from_name = "Ada Byron";
                   a.subject = "Notes";
                   a.body_html = long_typed_body();
                 },
                 "",
                 kBob,
                 {}},
        WireCase{"LongSubjectAndOneLongWord",
                 [](SendArgs& a) {
                   a.from_name = "Ada Byron";
                   // 1209 bytes of separate words must be folded across lines.
                   a.subject = long_subject();
                   a.cc = {"cc@example.test"};
                   // 300 letters in one word exceed 76, so quoted-printable must soft-break them.
                   a.body_html = "<p>" + std::string(300, 'y') + "</p>";
                 },
                 "",
                 kBob,
                 {{"", "cc@example.test"}}},
        WireCase{"WordTooLongToFold",
                 [](SendArgs& a) {
                   // Too long to fold, but a line may be long: still quoted.
                   a.from_name = std::string(90, 'N');
                   // A single 1209-byte word has no space to fold at.
                   a.subject = std::string(1209, 'z');
                 },
                 "",
                 kBob,
                 {}},
        WireCase{"NonAsciiSubjectAndNames",
                 [](SendArgs& a) {
                   // Non-ASCII text plus a quote and a comma, which must not split the name into
                   // two addresses.
                   a.from_name = "J\u00fcrgen \"JJ\" Doe, Jr.";
                   a.subject = "Gr\u00fc\u00dfe \U0001F600 \u2014 na\u00efve \u65e5\u672c";
                   // 41 bytes: one encoded word on a line of its own.
                   a.to = {
                       "Zo\u00eb \u00c5str\u00f6m-Lindqvist von \u00c6r\u00f8sk\u00f8bing "
                       "<zoe@example.test>"};
                   // Longer: plain words between the encoded runs.
                   a.cc = {
                       "Zo\u00eb \u00c5str\u00f6m-Lindqvist von \u00c6r\u00f8sk\u00f8bing und "
                       "M\u00fcller-L\u00fcdenscheidt <zm@example.test>"};
                   a.body_html = "<p>Gr\u00fc\u00dfe \U0001F600 \u65e5\u672c</p>";
                 },
                 "",
                 {{"Zo\u00eb \u00c5str\u00f6m-Lindqvist von \u00c6r\u00f8sk\u00f8bing",
                   "zoe@example.test"}},
                 {{"Zo\u00eb \u00c5str\u00f6m-Lindqvist von \u00c6r\u00f8sk\u00f8bing und "
                   "M\u00fcller-L\u00fcdenscheidt",
                   "zm@example.test"}}},
        WireCase{"QuoteAndBackslashInTheName",
                 [](SendArgs& a) {
                   a.from_name = "Ada \"the\" C:\\Byron, Jr.";
                   // Text that looks like an encoded word must read back literally, because the
                   // expected subject is "as typed".
                   a.subject = "=?UTF-8?B?SGk=?= is not a word to decode";
                 },
                 "",
                 kBob,
                 {}},
        WireCase{"DotLinesAndBareLineFeeds",
                 [](SendArgs& a) {
                   a.from_name = "Ada";
                   // These are lines of ".", of "..", lone LFs and a lone CR followed by a dot,
                   // all of which must end up as stuffed CR LF lines.
                   a.body_html = "<p>one</p>\n.\n..two\r\n.\r\n<p>end </p>\r.x";
                 },
                 "",
                 kBob,
                 {}},
        WireCase{"NamedRecipients",
                 [](SendArgs& a) {
                   a.from_name = "Ada";
                   a.to = {"Bob B <bob@example.test>", "carl@example.test"};
                   // The quotes keep the comma inside the name.
                   a.cc = {"\"Doe, Jr.\" <jd@example.test>"};
                 },
                 "",
                 {{"Bob B", "bob@example.test"}, {"", "carl@example.test"}},
                 {{"Doe, Jr.", "jd@example.test"}}},
        WireCase{"LineBreaksInTheSubjectAddNoHeader",
                 [](SendArgs& a) {
                   a.from_name = "Ada";
                   // The expected subject shows each CR and each LF as one space: two after "Hi",
                   // four before "<p>". No Bcc header appears.
                   a.subject = "Hi\r\nBcc: eve@example.test\r\n\r\n<p>x</p>";
                 },
                 "Hi  Bcc: eve@example.test    <p>x</p>",
                 kBob,
                 {}}),
    [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace pendrel::mail
