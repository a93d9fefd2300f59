#include "credentials/link_opener.hpp"

namespace pendrel::credentials {

asio::awaitable<CommandResult> open_external_url(std::string) { co_return std::unexpected(std::string("This command is not available yet.")); }

}  // namespace pendrel::credentials
