// The asynchronous runtime that runs every command task: a worker pool (one
// thread per processor, made on first use), a pool for blocking work, timers
// and TCP connects with a deadline. Commands are Asio coroutines.
#pragma once

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <type_traits>

namespace pendrel::runtime {

// Created on first use; lives until the process ends.
asio::thread_pool& workers();
asio::thread_pool& blocking_pool();

// Starts a coroutine on the worker pool without keeping a handle to it.
void spawn_detached(asio::awaitable<void> task);

// Runs f on the blocking pool and resumes the caller with its result.
template <class F>
asio::awaitable<std::invoke_result_t<F>> run_blocking(F f) {
  using R = std::invoke_result_t<F>;
  // Named rather than a temporary inside the co_await expression: g++ 12
  // destroys such a capturing temporary twice.
  auto task = [fn = std::move(f)]() mutable -> asio::awaitable<R> { co_return fn(); };
  co_return co_await asio::co_spawn(blocking_pool().get_executor(), std::move(task),
                                    asio::use_awaitable);
}

// Waits without holding a thread.
asio::awaitable<void> sleep_for(std::chrono::milliseconds d);

// Resolves host:port (blocking pool, no limit of our own) and answers the
// first address, or the resolver's error text.
asio::awaitable<std::expected<asio::ip::tcp::endpoint, std::string>> resolve_first(std::string host,
                                                                                   uint16_t port);

enum class ConnectStatus { connected, failed, timed_out };
struct ConnectOutcome {
  ConnectStatus status = ConnectStatus::failed;
  std::string error;  // the connect error's text when failed
};

// Connects to one endpoint with a deadline; the socket is closed afterwards.
asio::awaitable<ConnectOutcome> connect_with_deadline(asio::ip::tcp::endpoint ep,
                                                      std::chrono::milliseconds limit);

// Runs a coroutine to completion on the runtime and blocks the calling thread
// (which must not be a runtime thread) until it ends. For tests and tools.
template <class T>
T block_on(asio::awaitable<T> task) {
  std::promise<T> p;
  auto fut = p.get_future();
  asio::co_spawn(workers().get_executor(), std::move(task), [&p](std::exception_ptr e, T v) {
    if (e)
      p.set_exception(e);
    else
      p.set_value(std::move(v));
  });
  return fut.get();
}

}  // namespace pendrel::runtime
