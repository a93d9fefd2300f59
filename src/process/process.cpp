#include "process/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>

#include "text/text.hpp"

extern char** environ;

namespace pendrel::process {
namespace {

// A closed read end of a child's stdin must not kill us with SIGPIPE.
void ignore_sigpipe_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction sa {};
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGPIPE, &sa, nullptr);
  });
}

struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

std::vector<char*> make_argv(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  out.reserve(argv.size() + 1);
  for (auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

// Spawns with the given fds as the child's 0/1/2 (-1 = inherit) and `fd3` as
// its 3 (-1 = none). SIGPIPE is reset to default in the child.
std::expected<pid_t, std::string> spawn(const std::vector<std::string>& argv, int in, int out,
                                        int err, int fd3 = -1) {
  if (argv.empty()) return std::unexpected(text::os_error_text(EINVAL));
  posix_spawn_file_actions_t fa;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&fa);
  posix_spawnattr_init(&attr);
  sigset_t def;
  sigemptyset(&def);
  sigaddset(&def, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &def);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  if (in >= 0) posix_spawn_file_actions_adddup2(&fa, in, 0);
  if (out >= 0) posix_spawn_file_actions_adddup2(&fa, out, 1);
  if (err >= 0) posix_spawn_file_actions_adddup2(&fa, err, 2);
  // A copy above 3 first: duplicating a descriptor onto itself would keep its
  // close-on-exec flag, and one below 3 would be overwritten by the streams.
  int fd3_copy = -1;
  if (fd3 >= 0) {
    fd3_copy = ::fcntl(fd3, F_DUPFD_CLOEXEC, 4);
    if (fd3_copy < 0) {
      const int e = errno;
      posix_spawn_file_actions_destroy(&fa);
      posix_spawnattr_destroy(&attr);
      return std::unexpected(text::os_error_text(e));
    }
    posix_spawn_file_actions_adddup2(&fa, fd3_copy, 3);
  }
  // Sockets and files opened elsewhere in the process without close-on-exec
  // (Asio's, for one) must not leak into the child and outlive their owner.
  posix_spawn_file_actions_addclosefrom_np(&fa, fd3 >= 0 ? 4 : 3);
  auto cargv = make_argv(argv);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, cargv[0], &fa, &attr, cargv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  if (fd3_copy >= 0) ::close(fd3_copy);
  if (rc != 0) return std::unexpected(text::os_error_text(rc));
  return pid;
}

void decode_status(int status, ProcessOutput& out) {
  if (WIFEXITED(status)) {
    out.exited = true;
    out.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    out.exited = false;
    out.signal = WTERMSIG(status);
  }
}

// The child's wait status, or errno when waiting failed: a failed wait must
// not read as a normal exit with status 0.
std::expected<int, int> wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(errno);
  }
  return status;
}

}  // namespace

std::expected<PipedChild, std::string> spawn_piped(const std::vector<std::string>& argv,
                                                   bool with_input, int child_fd3) {
  ignore_sigpipe_once();
  int pin[2], pout[2], perr[2];
  if (pipe2(pin, O_CLOEXEC) != 0) return std::unexpected(text::os_error_text(errno));
  Fd in_r(pin[0]), in_w(pin[1]);
  if (pipe2(pout, O_CLOEXEC) != 0) return std::unexpected(text::os_error_text(errno));
  Fd out_r(pout[0]), out_w(pout[1]);
  if (pipe2(perr, O_CLOEXEC) != 0) return std::unexpected(text::os_error_text(errno));
  Fd err_r(perr[0]), err_w(perr[1]);
  auto pid = spawn(argv, in_r.fd, out_w.fd, err_w.fd, child_fd3);
  if (!pid) return std::unexpected(pid.error());
  PipedChild child;
  child.pid = *pid;
  // Without input the child reads end-of-file at once.
  if (with_input) std::swap(child.stdin_fd, in_w.fd);
  std::swap(child.stdout_fd, out_r.fd);
  std::swap(child.stderr_fd, err_r.fd);
  return child;
}

std::expected<int, std::string> wait_status(pid_t pid) {
  auto status = wait_for(pid);
  if (!status) return std::unexpected(text::os_error_text(status.error()));
  return *status;
}

void decode_wait_status(int status, ProcessOutput& out) { decode_status(status, out); }

std::expected<ProcessOutput, std::string> run_process(const std::vector<std::string>& argv,
                                                      const RunOptions& options) {
  auto child = spawn_piped(argv, !options.stdin_data.empty(), options.child_fd3);
  if (!child) return std::unexpected(child.error());
  return finish_piped(*child, options);
}

std::expected<ProcessOutput, std::string> finish_piped(
    const PipedChild& child, const RunOptions& options,
    const std::function<void(std::string_view)>& on_stderr) {
  const std::string& input = options.stdin_data;
  const auto pid = &child.pid;
  Fd in_w(child.stdin_fd), out_r(child.stdout_fd), err_r(child.stderr_fd);

  ProcessOutput result;
  size_t written = 0;
  if (in_w.fd >= 0) fcntl(in_w.fd, F_SETFL, fcntl(in_w.fd, F_GETFL) | O_NONBLOCK);

  using clock = std::chrono::steady_clock;
  const auto deadline =
      options.timeout ? clock::now() + *options.timeout : clock::time_point::max();
  bool killed = false;
  char buf[65536];
  while (out_r.fd >= 0 || err_r.fd >= 0 || in_w.fd >= 0) {
    pollfd fds[3];
    int n = 0;
    int idx_in = -1, idx_out = -1, idx_err = -1;
    if (in_w.fd >= 0) {
      idx_in = n;
      fds[n++] = {in_w.fd, POLLOUT, 0};
    }
    if (out_r.fd >= 0) {
      idx_out = n;
      fds[n++] = {out_r.fd, POLLIN, 0};
    }
    if (err_r.fd >= 0) {
      idx_err = n;
      fds[n++] = {err_r.fd, POLLIN, 0};
    }
    int wait_ms = -1;
    if (options.timeout && !killed) {
      // Rounded up so that a child is never killed short of its limit.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock::now()).count();
      wait_ms = left < 0 ? 0 : static_cast<int>(left);
    }
    int rc = poll(fds, static_cast<nfds_t>(n), wait_ms);
    if (rc < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (rc == 0) {
      if (!killed) {
        kill(*pid, SIGKILL);
        killed = true;
      }
      continue;
    }
    if (idx_in >= 0 && (fds[idx_in].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t w = ::write(in_w.fd, input.data() + written, input.size() - written);
      if (w > 0) written += static_cast<size_t>(w);
      if (w < 0 && errno != EAGAIN && errno != EINTR)
        in_w.reset();  // child closed its input
      else if (written == input.size())
        in_w.reset();
    }
    auto drain = [&](int idx, Fd& fd, std::string& sink) {
      if (idx < 0 || !(fds[idx].revents & (POLLIN | POLLERR | POLLHUP))) return;
      ssize_t r = ::read(fd.fd, buf, sizeof buf);
      if (r > 0)
        sink.append(buf, static_cast<size_t>(r));
      else if (r == 0 || (errno != EINTR && errno != EAGAIN))
        fd.reset();
    };
    drain(idx_out, out_r, result.stdout_bytes);
    const size_t err_seen = result.stderr_bytes.size();
    drain(idx_err, err_r, result.stderr_bytes);
    if (on_stderr && result.stderr_bytes.size() > err_seen)
      on_stderr(std::string_view(result.stderr_bytes).substr(err_seen));
  }
  auto status = wait_for(*pid);
  if (!status) return std::unexpected(text::os_error_text(status.error()));
  decode_status(*status, result);
  return result;
}

std::expected<int, std::string> run_inherited(const std::vector<std::string>& argv) {
  ignore_sigpipe_once();
  auto pid = spawn(argv, -1, -1, -1);
  if (!pid) return std::unexpected(pid.error());
  auto status = wait_for(*pid);
  if (!status) return std::unexpected(text::os_error_text(status.error()));
  return WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

std::expected<void, std::string> spawn_detached(const std::vector<std::string>& argv) {
  ignore_sigpipe_once();
  Fd devnull(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  auto pid = spawn(argv, devnull.fd, -1, -1);
  if (!pid) return std::unexpected(pid.error());
  std::thread([p = *pid] { wait_for(p); }).detach();
  return {};
}

}  // namespace pendrel::process
