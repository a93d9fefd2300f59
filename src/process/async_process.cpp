#include "process/async_process.hpp"

#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <atomic>
#include <cerrno>
#include <memory>

#include "text/text.hpp"

namespace pendrel::process {
namespace {

using asio::experimental::as_tuple;
constexpr auto use_tuple = as_tuple(asio::use_awaitable);

int open_pidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// The child's process descriptor, shared with the timeout's handler: a signal
// sent through it reaches exactly this child, never a later process that got
// its pid.
struct ChildHandle {
  int pidfd = -1;
  std::atomic<bool> ended{false};
  ~ChildHandle() {
    if (pidfd >= 0) ::close(pidfd);
  }
  void kill_now() {
    if (!ended.load() && pidfd >= 0)
      (void)::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
  }
};

asio::awaitable<void> write_all(asio::posix::stream_descriptor& pipe, const std::string& data) {
  if (pipe.is_open()) {
    // An error (the child closed its input early) is ignored: the exit
    // status tells the outcome.
    (void)co_await asio::async_write(pipe, asio::buffer(data), use_tuple);
    asio::error_code ignored;
    pipe.close(ignored);
  }
}

asio::awaitable<void> read_all(asio::posix::stream_descriptor& pipe, std::string& sink) {
  char buf[65536];
  for (;;) {
    auto [ec, n] = co_await pipe.async_read_some(asio::buffer(buf), use_tuple);
    sink.append(buf, n);
    if (ec) break;  // end of file, or the pipe failed: what came is kept
  }
  asio::error_code ignored;
  pipe.close(ignored);
}

// Waits until the process descriptor turns readable: the child has ended.
asio::awaitable<void> exited(asio::posix::stream_descriptor& pidfd) {
  (void)co_await pidfd.async_wait(asio::posix::stream_descriptor::wait_read, use_tuple);
}

}  // namespace

asio::awaitable<std::expected<ProcessOutput, std::string>> async_run_process(
    std::vector<std::string> argv, RunOptions options) {
  using namespace asio::experimental::awaitable_operators;
  auto ex = co_await asio::this_coro::executor;
  auto child = spawn_piped(argv, !options.stdin_data.empty());
  if (!child) co_return std::unexpected(child.error());
  asio::posix::stream_descriptor in(ex), out(ex), err(ex);
  if (child->stdin_fd >= 0) in.assign(child->stdin_fd);
  out.assign(child->stdout_fd);
  err.assign(child->stderr_fd);

  auto handle = std::make_shared<ChildHandle>();
  handle->pidfd = open_pidfd(child->pid);
  ProcessOutput result;
  if (handle->pidfd < 0) {
    // Already reaped by someone else (SIGCHLD ignored) or no process
    // descriptors here: the wait below tells which.
    co_await (write_all(in, options.stdin_data) && read_all(out, result.stdout_bytes) &&
              read_all(err, result.stderr_bytes));
  } else {
    int dup_fd = ::dup(handle->pidfd);
    if (dup_fd < 0) {
      ::kill(child->pid, SIGKILL);
      (void)wait_status(child->pid);
      co_return std::unexpected(text::os_error_text(errno));
    }
    asio::posix::stream_descriptor pidfd(ex, dup_fd);
    asio::steady_timer limit(ex);
    if (options.timeout) {
      limit.expires_after(*options.timeout);
      limit.async_wait([handle](const asio::error_code& ec) {
        if (!ec) handle->kill_now();
      });
    }
    // The exit is awaited as well as the pipes, so the reaping below never
    // waits on the worker's thread.
    co_await (write_all(in, options.stdin_data) && read_all(out, result.stdout_bytes) &&
              read_all(err, result.stderr_bytes) && exited(pidfd));
    handle->ended = true;
    limit.cancel();
  }
  auto status = wait_status(child->pid);
  if (!status) co_return std::unexpected(status.error());
  decode_wait_status(*status, result);
  co_return result;
}

}  // namespace pendrel::process
