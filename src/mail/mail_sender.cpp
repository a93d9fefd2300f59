#include "mail/mail_sender.hpp"

namespace pendrel::mail {

asio::awaitable<CommandResult> smtp_send_email(SendArgs) { co_return std::unexpected(std::string("This command is not available yet.")); }

}  // namespace pendrel::mail
