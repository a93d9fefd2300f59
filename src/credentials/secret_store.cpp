#include "credentials/secret_store.hpp"

#include <nlohmann/json.hpp>

#include "credentials/secret_tool.hpp"
#include "credentials/secrets_file.hpp"
#include "text/text.hpp"

namespace pendrel::credentials {
namespace {

// The file is read first; an entry there counts only when it is not empty.
std::optional<std::string> file_secret(const SecretsMap& map, const std::string& account_id) {
  auto it = map.find(account_id);
  if (it == map.end() || it->second.empty()) return std::nullopt;
  return it->second;
}

// The password a lookup answered: its output byte for byte but for the one
// line end secret-tool may add after it (it does so writing to a terminal),
// so that blanks at either end, which the password was stored with, stay.
// Output of white space only is no password, as saving one clears.
std::optional<std::string> service_password(std::string out) {
  if (out.ends_with('\n')) out.pop_back();
  std::string secret = text::lossy_utf8(out);
  if (text::is_blank(secret)) return std::nullopt;
  return secret;
}

asio::awaitable<bool> service_holds(SecretKind kind, std::string account_id) {
  auto out = co_await lookup_secret(kind, std::move(account_id));
  if (!out) co_return false;
  if (kind == SecretKind::password) co_return service_password(std::move(*out)).has_value();
  co_return !text::is_blank(text::lossy_utf8(*out));
}

}  // namespace

bool is_empty_token_set(const OAuthToken& token) {
  return token.access_token.empty() && !token.refresh_token && !token.client_id &&
         !token.client_secret;
}

std::string token_set_text(const OAuthToken& token) {
  Json j = Json::object();
  j["accessToken"] = token.access_token;
  if (token.refresh_token) j["refreshToken"] = *token.refresh_token;
  if (token.client_id) j["clientId"] = *token.client_id;
  if (token.client_secret) j["clientSecret"] = *token.client_secret;
  return to_compact_json(j);
}

// Runs the steps of a save in order, stopping at the first error. The
// secret-tool runs are awaited without holding a worker; the file work is short.
asio::awaitable<CommandResult> save_account_secret(SaveAccountSecretArgs args) {
  const auto path = secrets_file_path();
  const std::string id = args.account_id;
  if (!text::is_blank(args.secret)) {
    std::string account = id, secret = args.secret;
    auto stored =
        co_await store_secret(SecretKind::password, std::move(account), std::move(secret));
    if (!stored) co_return std::unexpected(stored.error());
    if (auto r = remove_secrets_file_entry(path, id); !r) co_return std::unexpected(r.error());
  } else if (!args.oauth_token) {
    // A token hand-over carries no password; only a save without one clears.
    // The secret service goes first: when it cannot take the change, the
    // file's entry (maybe the only copy of the password) must stay.
    std::string account = id;
    auto cleared = co_await clear_secret(SecretKind::password, std::move(account));
    if (!cleared) co_return std::unexpected(cleared.error());
    if (auto r = remove_secrets_file_entry(path, id); !r) co_return std::unexpected(r.error());
  }
  if (args.oauth_token && is_empty_token_set(*args.oauth_token)) {
    // A set that holds nothing is how a removed account's sign-in is
    // forgotten: storing it would leave an entry behind that still counts as
    // a credential.
    std::string account = id;
    auto cleared = co_await clear_secret(SecretKind::token_set, std::move(account));
    if (!cleared) co_return std::unexpected(cleared.error());
  } else if (args.oauth_token) {
    std::string account = id, token = token_set_text(*args.oauth_token);
    auto stored =
        co_await store_secret(SecretKind::token_set, std::move(account), std::move(token));
    if (!stored) co_return std::unexpected(stored.error());
  }
  co_return Json(true);
}

asio::awaitable<CommandResult> has_account_secrets(std::vector<std::string> account_ids) {
  const SecretsMap map = load_secrets_file(secrets_file_path());
  Json presence = Json::object();
  for (const auto& id : account_ids) {
    if (presence.contains(id)) continue;
    bool held = file_secret(map, id).has_value();
    if (!held) {
      std::string account = id;
      held = co_await service_holds(SecretKind::password, std::move(account));
    }
    if (!held) {
      std::string account = id;
      held = co_await service_holds(SecretKind::token_set, std::move(account));
    }
    presence[id] = held;
  }
  co_return presence;
}

asio::awaitable<std::optional<std::string>> get_account_secret(std::string account_id) {
  if (auto s = file_secret(load_secrets_file(secrets_file_path()), account_id)) co_return s;
  auto out = co_await lookup_secret(SecretKind::password, std::move(account_id));
  if (!out) co_return std::nullopt;
  co_return service_password(std::move(*out));
}

asio::awaitable<std::optional<std::string>> get_account_token(std::string account_id) {
  auto out = co_await lookup_secret(SecretKind::token_set, std::move(account_id));
  if (!out) co_return std::nullopt;
  auto j = nlohmann::json::parse(text::lossy_utf8(*out), nullptr, false);
  if (!j.is_object()) co_return std::nullopt;
  auto it = j.find("accessToken");
  if (it == j.end() || !it->is_string()) co_return std::nullopt;
  auto token = it->get<std::string>();
  if (token.empty()) co_return std::nullopt;
  co_return token;
}

}  // namespace pendrel::credentials
