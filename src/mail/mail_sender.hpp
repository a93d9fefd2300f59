// Composition of an outgoing HTML message and its sending: the sandbox first,
// then the account's SMTP server through curl.
#pragma once

#include <asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "text/json.hpp"

namespace pendrel::mail {

struct SendArgs {
  std::string account_id;
  std::string from_name;
  std::string from_email;
  std::vector<std::string> to;
  std::vector<std::string> cc;
  std::string subject;
  std::string body_html;
  std::string smtp_host;
  uint16_t smtp_port = 0;
  std::string smtp_security;
  std::string smtp_username;
  bool request_read_receipt = false;
  std::optional<bool> allow_insecure_ssl;
  std::optional<std::string> oauth_token;
};

asio::awaitable<CommandResult> smtp_send_email(SendArgs args);

}  // namespace pendrel::mail
