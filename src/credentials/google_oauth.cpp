#include "credentials/google_oauth.hpp"

namespace pendrel::credentials {

asio::awaitable<CommandResult> start_google_oauth(std::optional<std::string>, std::optional<std::string>) { co_return std::unexpected(std::string("This command is not available yet.")); }

}  // namespace pendrel::credentials
