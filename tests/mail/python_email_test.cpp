// The records the sync builds from every fixture message, side by side with
// what Python's own email package (policy=default) reads from the same
// bytes: subject, sender, To and Cc addresses and the text body (none at
// all where Python finds no text part). Where the two differ by design,
// only what both define is compared: whitespace runs count as one space (a
// folded header keeps its tab in Python), Python gives no name for an
// address without one, and an HTML-only body is compared as HTML, since
// Python has no text of it. The reader itself says where it reads charsets
// and addresses the parser's way (python_email_fields.py).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "mail/mailbox_sync_core.hpp"
#include "mail/message_parser.hpp"
#include "process/process.hpp"
#include "support/temp_home.hpp"
#include "text/text.hpp"

namespace pendrel::mail {
namespace {

const std::filesystem::path fixtures =
    std::filesystem::path(PENDREL_SOURCE_DIR) / "tests/fixtures/messages";

// Trimmed, CR LF read as LF, and each run of white space as one space.
std::string normal(std::string_view s) {
  std::string out;
  bool space = false;
  for (const char c : text::trim(s)) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      space = true;
      continue;
    }
    if (space && !out.empty()) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

// Line structure kept: only CR LF becomes LF, and the ends are trimmed.
std::string lines(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i)
    if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) out += s[i];
  return std::string(text::trim(out));
}

Json python_fields() {
  process::RunOptions options;
  options.timeout = std::chrono::seconds(60);
  const auto run = process::run_process(
      {"python3", PENDREL_SOURCE_DIR "/tests/mail/python_email_fields.py", fixtures.string()},
      options);
  EXPECT_TRUE(run.has_value()) << (run ? "" : run.error());
  if (!run) return Json();
  EXPECT_TRUE(run->success()) << run->stderr_bytes;
  return Json::parse(run->stdout_bytes, nullptr, false);
}

TEST(PythonEmailDifferential, FixtureMessagesReadAlike) {
  const Json python = python_fields();
  ASSERT_TRUE(python.is_object());
  size_t compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(fixtures)) {
    if (entry.path().extension() != ".eml") continue;
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    ASSERT_TRUE(python.contains(name));
    const Json& want = python[name];
    const std::string raw = testing::read_file(entry.path());
    const SyncedEmail got = imap_record("py", "1", raw);
    ++compared;

    const std::string subject = want["subject"];
    if (subject.empty()) {
      EXPECT_EQ(got.subject, "(No Subject)");
    } else {
      EXPECT_EQ(normal(got.subject), normal(subject));
    }

    if (want.contains("from_address")) {
      EXPECT_EQ(got.from_email, want["from_address"]);
      const std::string from_name = want["from_name"];
      if (!from_name.empty()) {
        EXPECT_EQ(normal(got.from_name), normal(from_name));
      }
    }
    EXPECT_EQ(Json(got.to), want["to"]);
    EXPECT_EQ(Json(got.cc), want["cc"]);

    if (!want.contains("body")) {
      EXPECT_EQ(got.body_text, "");
      EXPECT_EQ(got.body_html, "");
    } else if (want["body_type"] == "plain")
      EXPECT_EQ(lines(got.body_text), lines(want["body"].get<std::string>()));
    else
      EXPECT_EQ(lines(got.body_html), lines(want["body"].get<std::string>()));
  }
  EXPECT_EQ(compared, python.size());
  EXPECT_GE(compared, 22u);
}

}  // namespace
}  // namespace pendrel::mail
