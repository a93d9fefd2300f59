// Synchronisation of an account's inbox: the sandbox's messages for the
// account, then the newest IMAP messages fetched through curl and parsed.
#pragma once

#include <asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "mail/mailbox_sync_core.hpp"
#include "text/json.hpp"

namespace pendrel::mail {

struct SyncArgs {
  std::string account_id;
  std::string email;
  std::string host;
  uint16_t port = 0;
  std::string security;
  std::string username;
  std::optional<uint64_t> max_messages;
  std::optional<bool> allow_insecure_ssl;
  std::optional<std::string> oauth_token;
  // Not from the call: how long the IMAP work may take (shortened by tests).
  std::chrono::milliseconds deadline = sync_deadline;
};

// The command: answers a SyncResult, or an error text when the IMAP task
// itself cannot complete.
asio::awaitable<CommandResult> imap_sync_account(SyncArgs args);

// The command's body, run as its task.
asio::awaitable<CommandResult> run_imap_sync(SyncArgs args);

// What the IMAP work brought: the records, newest first, and how many of the
// selected messages gave none.
struct ImapFetch {
  std::vector<SyncedEmail> emails;
  size_t missing = 0;
  bool out_of_time = false;  // the deadline stopped the fetches
};

// The IMAP work (blocking; the curl runs one after another): list the inbox,
// fetch the selected UIDs newest first and parse them, leaving the messages'
// read state as it was, all within `deadline` (plus the time to start the
// runs). The error is the list run's error text.
std::expected<ImapFetch, std::string> fetch_imap_messages(
    const ImapTarget& target, const std::string& account_id, size_t limit,
    std::chrono::milliseconds deadline = sync_deadline);

// Fetches the UIDs in one curl run over one connection and answers their
// records in the same order; a fetch that fails, takes longer than
// `max_time` seconds or brings nothing leaves only its own message out.
std::vector<SyncedEmail> fetch_imap_uids(const ImapTarget& target, const std::string& account_id,
                                         const std::vector<std::string>& uids,
                                         long long max_time = sync_max_time_seconds);

}  // namespace pendrel::mail
