// The message record that a synchronisation answers, for IMAP and sandbox
// messages alike, and its JSON form.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/json.hpp"

namespace pendrel::mail {

struct SyncedEmail {
  std::string id;
  std::string account_id;
  std::string from_name;
  std::string from_email;
  std::vector<std::string> to;
  std::vector<std::string> cc;
  std::string subject;
  std::string preview;
  std::string body_html;
  std::string body_text;
  std::string date;
  bool is_read = false;
  std::string folder;
};

// Every key always present, in the record's fixed order. Taken by value, so
// that a record no longer needed gives up its bodies instead of copying them.
Json to_json(SyncedEmail email);

// The first `count` code points of UTF-8 text (a cut never splits one).
std::string first_code_points(std::string_view text, size_t count);

// The date given to a message that carries none.
inline constexpr std::string_view fallback_message_date = "2026-10-16T09:00:00Z";

}  // namespace pendrel::mail
