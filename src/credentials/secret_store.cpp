#include "credentials/secret_store.hpp"

namespace pendrel::credentials {

asio::awaitable<CommandResult> save_account_secret(SaveAccountSecretArgs) { co_return std::unexpected(std::string("This command is not available yet.")); }

asio::awaitable<CommandResult> has_account_secrets(std::vector<std::string>) { co_return std::unexpected(std::string("This command is not available yet.")); }

}  // namespace pendrel::credentials

namespace pendrel::credentials {
std::optional<std::string> get_account_secret(const std::string&) { return std::nullopt; }
std::optional<std::string> get_account_token(const std::string&) { return std::nullopt; }
}  // namespace pendrel::credentials
