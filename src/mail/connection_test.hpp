// IMAP and SMTP connection tests: a TCP probe, then one curl run.
#pragma once

#include <asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include "text/json.hpp"

namespace pendrel::mail {

struct ConnectionTestArgs {
  std::string account_id;
  std::string host;
  uint16_t port = 0;
  std::string security;
  std::string username;
  std::optional<std::string> password;
  std::optional<bool> allow_insecure_ssl;
  std::optional<std::string> oauth_token;
};

asio::awaitable<CommandResult> imap_test_connection(ConnectionTestArgs args);
asio::awaitable<CommandResult> smtp_test_connection(ConnectionTestArgs args);

}  // namespace pendrel::mail
