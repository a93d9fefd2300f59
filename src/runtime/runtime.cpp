#include "runtime/runtime.hpp"

#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/ip/tcp.hpp>
#include <thread>

namespace pendrel::runtime {

namespace {
unsigned worker_count() {
  unsigned n = std::thread::hardware_concurrency();
  return n ? n : 1;
}
}  // namespace

asio::thread_pool& workers() {
  static asio::thread_pool pool(worker_count());
  return pool;
}

asio::thread_pool& blocking_pool() {
  // Blocking work (child programs, DNS) waits on the outside world rather than
  // the processor, so this pool is much larger than the worker pool.
  static asio::thread_pool pool(64);
  return pool;
}

void spawn_detached(asio::awaitable<void> task) {
  asio::co_spawn(workers().get_executor(), std::move(task), asio::detached);
}

asio::awaitable<void> sleep_for(std::chrono::milliseconds d) {
  asio::steady_timer timer(co_await asio::this_coro::executor, d);
  co_await timer.async_wait(asio::use_awaitable);
}

asio::awaitable<std::expected<asio::ip::tcp::endpoint, std::string>> resolve_first(std::string host,
                                                                                  uint16_t port) {
  // Named, not a temporary argument: g++ 12 destroys a capturing temporary
  // passed to a coroutine inside a co_await expression twice.
  auto job = [host = std::move(host),
              port]() -> std::expected<asio::ip::tcp::endpoint, std::string> {
    asio::io_context ctx;
    asio::ip::tcp::resolver resolver(ctx);
    asio::error_code ec;
    auto results = resolver.resolve(host, std::to_string(port), ec);
    if (ec) return std::unexpected(ec.message());
    if (results.empty()) return std::unexpected(std::string("no addresses found"));
    return results.begin()->endpoint();
  };
  co_return co_await run_blocking(std::move(job));
}

asio::awaitable<ConnectOutcome> connect_with_deadline(asio::ip::tcp::endpoint ep,
                                                      std::chrono::milliseconds limit) {
  using namespace asio::experimental::awaitable_operators;
  auto ex = co_await asio::this_coro::executor;
  asio::ip::tcp::socket socket(ex);
  asio::steady_timer timer(ex, limit);
  auto result = co_await (socket.async_connect(ep, asio::experimental::as_tuple(asio::use_awaitable)) ||
                          timer.async_wait(asio::experimental::as_tuple(asio::use_awaitable)));
  ConnectOutcome out;
  if (result.index() == 0) {
    auto [ec] = std::get<0>(result);
    if (ec) {
      out.status = ConnectStatus::failed;
      out.error = ec.message();
    } else {
      out.status = ConnectStatus::connected;
    }
  } else {
    out.status = ConnectStatus::timed_out;
  }
  asio::error_code ignored;
  socket.close(ignored);
  co_return out;
}

}  // namespace pendrel::runtime
