// Suggested IMAP/SMTP settings for an e-mail address: provider presets, DNS MX
// lookup through dig, and port probes of likely corporate hosts.
#pragma once

#include <asio/awaitable.hpp>
#include <string>

#include "text/json.hpp"

namespace pendrel::credentials {

asio::awaitable<CommandResult> autodiscover_mail_settings(std::string email);

}  // namespace pendrel::credentials
