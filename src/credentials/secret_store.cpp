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

bool service_holds(SecretKind kind, const std::string& account_id) {
  auto out = lookup_secret(kind, account_id);
  return out && !text::is_blank(text::lossy_utf8(*out));
}

// Runs the outcome-returning steps of a save in order, stopping at the first error.
CommandResult save(const SaveAccountSecretArgs& args) {
  const auto path = secrets_file_path();
  if (!text::is_blank(args.secret)) {
    if (auto r = store_secret(SecretKind::password, args.account_id, args.secret); !r)
      return std::unexpected(r.error());
    if (auto r = remove_secrets_file_entry(path, args.account_id); !r)
      return std::unexpected(r.error());
  } else if (!args.oauth_token) {
    // A token hand-over carries no password; only a save without one clears.
    if (auto r = remove_secrets_file_entry(path, args.account_id); !r)
      return std::unexpected(r.error());
    if (auto r = clear_password(args.account_id); !r) return std::unexpected(r.error());
  }
  if (args.oauth_token) {
    if (auto r =
            store_secret(SecretKind::token_set, args.account_id, token_set_text(*args.oauth_token));
        !r)
      return std::unexpected(r.error());
  }
  return Json(true);
}

}  // namespace

std::string token_set_text(const OAuthToken& token) {
  Json j = Json::object();
  j["accessToken"] = token.access_token;
  if (token.refresh_token) j["refreshToken"] = *token.refresh_token;
  if (token.client_id) j["clientId"] = *token.client_id;
  if (token.client_secret) j["clientSecret"] = *token.client_secret;
  return to_compact_json(j);
}

// The secret-tool runs and file work block this worker thread until they end;
// the runtime has a thread per processor and these calls are short.
asio::awaitable<CommandResult> save_account_secret(SaveAccountSecretArgs args) {
  co_return save(args);
}

asio::awaitable<CommandResult> has_account_secrets(std::vector<std::string> account_ids) {
  const SecretsMap map = load_secrets_file(secrets_file_path());
  Json presence = Json::object();
  for (const auto& id : account_ids) {
    if (presence.contains(id)) continue;
    presence[id] = file_secret(map, id).has_value() || service_holds(SecretKind::password, id) ||
                   service_holds(SecretKind::token_set, id);
  }
  co_return presence;
}

std::optional<std::string> get_account_secret(const std::string& account_id) {
  if (auto s = file_secret(load_secrets_file(secrets_file_path()), account_id)) return s;
  auto out = lookup_secret(SecretKind::password, account_id);
  if (!out) return std::nullopt;
  std::string secret(text::trim(text::lossy_utf8(*out)));
  if (secret.empty()) return std::nullopt;
  return secret;
}

std::optional<std::string> get_account_token(const std::string& account_id) {
  auto out = lookup_secret(SecretKind::token_set, account_id);
  if (!out) return std::nullopt;
  auto j = nlohmann::json::parse(text::lossy_utf8(*out), nullptr, false);
  if (!j.is_object()) return std::nullopt;
  auto it = j.find("accessToken");
  if (it == j.end() || !it->is_string()) return std::nullopt;
  auto token = it->get<std::string>();
  if (token.empty()) return std::nullopt;
  return token;
}

}  // namespace pendrel::credentials
