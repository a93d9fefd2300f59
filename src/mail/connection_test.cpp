#include "mail/connection_test.hpp"

namespace pendrel::mail {

asio::awaitable<CommandResult> imap_test_connection(ConnectionTestArgs) { co_return std::unexpected(std::string("This command is not available yet.")); }

asio::awaitable<CommandResult> smtp_test_connection(ConnectionTestArgs) { co_return std::unexpected(std::string("This command is not available yet.")); }

}  // namespace pendrel::mail
