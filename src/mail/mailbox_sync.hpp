// Synchronisation of an account's inbox: the sandbox's messages for the
// account, then the newest IMAP messages fetched through curl and parsed.
#pragma once

#include <asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <string>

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
};

asio::awaitable<CommandResult> imap_sync_account(SyncArgs args);

}  // namespace pendrel::mail
