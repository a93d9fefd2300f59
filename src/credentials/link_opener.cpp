#include "credentials/link_opener.hpp"

#include <exception>

#include "process/process.hpp"
#include "runtime/runtime.hpp"
#include "text/text.hpp"

namespace pendrel::credentials {

bool is_openable_link(std::string_view link) {
  return link.starts_with("http://") || link.starts_with("https://") || link.starts_with("mailto:");
}

std::expected<void, std::string> launch_xdg_open(const std::string& link) {
  return process::spawn_detached({"xdg-open", link});
}

asio::awaitable<CommandResult> open_external_url(std::string url) {
  std::string link(text::trim(url));
  if (!is_openable_link(link)) co_return std::unexpected(std::string("Unsupported URL protocol"));
  // Named: g++ 12 destroys a capturing temporary inside a co_await twice.
  auto job = [link] { return launch_xdg_open(link); };
  try {
    auto started = co_await runtime::run_blocking(std::move(job));
    if (!started) co_return std::unexpected(started.error());
  } catch (const std::exception& e) {
    co_return std::unexpected(std::string(e.what()));
  }
  co_return Json(true);
}

}  // namespace pendrel::credentials
