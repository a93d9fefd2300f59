#include "support/sandbox_server.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "process/process.hpp"

extern char** environ;

namespace pendrel::testing {
namespace {

const std::string api_base = "http://127.0.0.1:8025";

std::expected<process::ProcessOutput, std::string> curl(std::vector<std::string> args,
                                                        std::string input = {}) {
  std::vector<std::string> argv{"curl", "-s", "-S", "-m", "5"};
  argv.insert(argv.end(), args.begin(), args.end());
  return process::run_process(
      argv, {.stdin_data = std::move(input), .timeout = std::chrono::milliseconds(8000)});
}

}  // namespace

SandboxServer::SandboxServer() {
  // The fixed ports may still be held by a stand-in of another test run that
  // is just ending; wait a little for them rather than fail at once.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  while (!start() && error_.find("EADDRINUSE") != std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    ::usleep(250 * 1000);
  }
}

bool SandboxServer::start() {
  error_.clear();
  int out[2], err[2], in[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0) {
    error_ = "pipe failed";
    return false;
  }
  const std::string script = std::string(PENDREL_SOURCE_DIR) + "/tests/support/node/sandbox.mjs";
  std::vector<std::string> args{"node", script};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Standard input is a pipe we hold open: when this process ends, even by a
  // crash, the stand-in sees its end and exits, freeing the fixed ports.
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, "node", &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(out[1]);
  ::close(err[1]);
  ::close(in[0]);
  if (rc != 0) {
    ::close(in[1]);
    error_ = std::string("cannot start node: ") + std::strerror(rc);
    ::close(out[0]);
    ::close(err[0]);
    return false;
  }
  pid_ = pid;
  stdin_fd_ = in[1];

  // Wait for "ready" on standard output; collect standard error meanwhile so
  // that a failed start (a port already taken) can say why.
  std::string seen, errors;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool ready = false, closed = false;
  while (!ready && !closed && std::chrono::steady_clock::now() < deadline) {
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    if (::poll(fds, 2, 100) <= 0) continue;
    char buf[512];
    if (fds[1].revents) {
      ssize_t n = ::read(err[0], buf, sizeof buf);
      if (n > 0) errors.append(buf, static_cast<size_t>(n));
    }
    if (fds[0].revents) {
      ssize_t n = ::read(out[0], buf, sizeof buf);
      if (n <= 0)
        closed = true;
      else
        seen.append(buf, static_cast<size_t>(n));
      ready = seen.find("ready\n") != std::string::npos;
    }
  }
  ::close(out[0]);
  if (!ready) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    ::close(stdin_fd_);
    stdin_fd_ = -1;
    // The child is gone, so the rest of its error output ends in EOF.
    char buf[512];
    for (ssize_t n; (n = ::read(err[0], buf, sizeof buf)) > 0;) errors.append(buf, size_t(n));
    ::close(err[0]);
    error_ = errors.empty() ? "the sandbox stand-in did not get ready" : errors;
    return false;
  }
  ::close(err[0]);
  return true;
}

SandboxServer::~SandboxServer() {
  if (stdin_fd_ >= 0) ::close(stdin_fd_);
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  for (int i = 0; i < 40; ++i) {
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    ::usleep(50 * 1000);
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

bool SandboxServer::clear() {
  auto r = curl({"-X", "DELETE", api_base + "/api/v1/messages"});
  return r && r->success();
}

bool SandboxServer::deliver(const std::string& from, const std::vector<std::string>& recipients,
                            const std::string& message) {
  std::vector<std::string> args{"--url", "smtp://127.0.0.1:1025", "--mail-from", from};
  for (auto& r : recipients) {
    args.push_back("--mail-rcpt");
    args.push_back(r);
  }
  args.push_back("--upload-file");
  args.push_back("-");
  auto r = curl(args, message);
  return r && r->success();
}

bool SandboxServer::plant(const Json& summary, const std::string& detail_body) {
  Json body = {{"summary", summary}, {"detail", detail_body}};
  auto r =
      curl({"-f", "-X", "POST", "--data-binary", "@-", api_base + "/_stub/messages"}, body.dump());
  return r && r->success();
}

Json SandboxServer::messages(int limit) {
  auto r = curl({"-f", api_base + "/api/v1/messages?limit=" + std::to_string(limit)});
  if (!r || !r->success()) return nullptr;
  return Json::parse(r->stdout_bytes, nullptr, false);
}

std::string SandboxServer::raw(const std::string& id) {
  auto r = curl({"-f", api_base + "/api/v1/message/" + id + "/raw"});
  return r && r->success() ? r->stdout_bytes : std::string();
}

}  // namespace pendrel::testing
