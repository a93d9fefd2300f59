// Google OAuth 2.0 loopback sign-in: browser consent, redirect listener on
// 127.0.0.1, code exchange and user information through curl.
#pragma once

#include <asio/awaitable.hpp>
#include <optional>
#include <string>

#include "text/json.hpp"

namespace pendrel::credentials {

asio::awaitable<CommandResult> start_google_oauth(std::optional<std::string> client_id,
                                                  std::optional<std::string> client_secret);

}  // namespace pendrel::credentials
