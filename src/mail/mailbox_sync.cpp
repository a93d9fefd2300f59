#include "mail/mailbox_sync.hpp"

namespace pendrel::mail {

asio::awaitable<CommandResult> imap_sync_account(SyncArgs) { co_return std::unexpected(std::string("This command is not available yet.")); }

}  // namespace pendrel::mail
