// Opens web and mail links in the desktop's own programs through xdg-open.
#pragma once

#include <asio/awaitable.hpp>
#include <string>

#include "text/json.hpp"

namespace pendrel::credentials {

asio::awaitable<CommandResult> open_external_url(std::string url);

}  // namespace pendrel::credentials
