// The decisions of a synchronisation, apart from its curl runs: the message
// limit, the UIDs a search answer lists and which of them to fetch, the
// configuration texts of the runs, the record built from one raw message,
// and the answer's form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mail/curl/curl_config.hpp"
#include "mail/synced_email.hpp"
#include "text/json.hpp"

namespace pendrel::mail {

// 15 when not given; then at least 1 and at most 50.
size_t sync_limit(std::optional<uint64_t> max_messages);

// The UIDs on every line starting with "* SEARCH", in order (pieces that are
// not all digits are skipped). `output` is curl's standard output as text.
std::vector<std::string> search_uids(std::string_view output);

// The last `limit` UIDs, the last listed first.
std::vector<std::string> select_uids(const std::vector<std::string>& listed, size_t limit);

// Everything the runs of one synchronisation are built from.
struct ImapTarget {
  std::string host;  // as the call gave it; trimmed only inside the URL
  uint16_t port = 0;
  std::string security;
  std::string username;
  std::string scheme;
  std::optional<std::string> token;
  std::optional<std::string> password;
  bool allow_insecure = false;
};

// A run against the inbox with an IMAP command of its own ("UID SEARCH ALL").
CurlConfig inbox_command_config(const ImapTarget& target, std::string_view request);
// The fetch of one message's raw text.
CurlConfig message_fetch_config(const ImapTarget& target, std::string_view uid);

// The record of one fetched message (raw text already read as UTF-8).
SyncedEmail imap_record(const std::string& account_id, std::string_view uid,
                        std::string_view message);

// The sender given to a message without a From header.
inline constexpr std::string_view unknown_sender_name = "Unknown Sender";
inline constexpr std::string_view unknown_sender_address = "unknown-sender@invalid";

Json sync_result(const std::string& account_id, bool ok, std::string_view source,
                 const std::string& status_message, const std::vector<SyncedEmail>& emails);

}  // namespace pendrel::mail
