// Account secrets kept in the desktop secret service through secret-tool,
// and the legacy .secrets.json file in the data directory.
#pragma once

#include <asio/awaitable.hpp>
#include <optional>
#include <string>
#include <vector>

#include "text/json.hpp"

namespace pendrel::credentials {

// The page's hand-over record of a Google sign-in's token set.
struct OAuthToken {
  std::string access_token;
  std::optional<std::string> refresh_token;
  std::optional<std::string> client_id;
  std::optional<std::string> client_secret;
};

struct SaveAccountSecretArgs {
  std::string account_id;
  std::string secret;
  std::optional<OAuthToken> oauth_token;
};

asio::awaitable<CommandResult> save_account_secret(SaveAccountSecretArgs args);
asio::awaitable<CommandResult> has_account_secrets(std::vector<std::string> account_ids);

// A hand-over with an empty access token and no other member: saving it
// removes the stored token set instead of storing an empty one.
bool is_empty_token_set(const OAuthToken& token);

// The stored form of a token set: compact JSON with accessToken, refreshToken,
// clientId, clientSecret in this order, absent members left out.
std::string token_set_text(const OAuthToken& token);

// Lookups for the mail commands: the stored password / access token of an
// account, or nothing. Neither fails: every failure gives nothing.
asio::awaitable<std::optional<std::string>> get_account_secret(std::string account_id);
asio::awaitable<std::optional<std::string>> get_account_token(std::string account_id);

}  // namespace pendrel::credentials
