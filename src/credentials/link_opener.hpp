// Opens web and mail links in the desktop's own programs through xdg-open.
#pragma once

#include <asio/awaitable.hpp>
#include <expected>
#include <string>
#include <string_view>

#include "text/json.hpp"

namespace pendrel::credentials {

// Only http://, https:// and mailto: links leave the page (case-sensitive).
bool is_openable_link(std::string_view link);

// Starts xdg-open with the link as its only argument, without waiting for it;
// the error is the operating system's text when it cannot be started.
std::expected<void, std::string> launch_xdg_open(const std::string& link);

asio::awaitable<CommandResult> open_external_url(std::string url);

}  // namespace pendrel::credentials
