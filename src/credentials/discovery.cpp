#include "credentials/discovery.hpp"

namespace pendrel::credentials {

asio::awaitable<CommandResult> autodiscover_mail_settings(std::string) { co_return std::unexpected(std::string("This command is not available yet.")); }

}  // namespace pendrel::credentials
