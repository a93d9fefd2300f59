#include "support/netns.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "process/process.hpp"
#include "support/temp_home.hpp"

namespace pendrel::testing {
namespace {

constexpr const char* kMarker = "PENDREL_PRIVATE_NETNS";

[[noreturn]] void fail_setup(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// `address` must be a dotted IPv4 address: a listener is never given a host name.
sockaddr_in ipv4_endpoint(const std::string& address, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  if (::inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1)
    throw std::invalid_argument("listener address " + address);
  return a;
}

void bring_loopback_up() {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) fail_setup("socket for loopback");
  ifreq req{};
  std::strncpy(req.ifr_name, "lo", IFNAMSIZ - 1);
  if (::ioctl(fd, SIOCGIFFLAGS, &req) != 0) fail_setup("read loopback flags");
  req.ifr_flags |= IFF_UP | IFF_RUNNING;
  if (::ioctl(fd, SIOCSIFFLAGS, &req) != 0) fail_setup("bring loopback up");
  ::close(fd);
}

}  // namespace

bool port_accepts(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  if (ok) {
    // With nothing listening, a connect from the same port to itself
    // succeeds on its own (simultaneous open); that is no listener.
    sockaddr_in local{};
    socklen_t len = sizeof local;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len);
    ok = local.sin_port != a.sin_port;
  }
  ::close(fd);
  return ok;
}

bool in_private_netns() {
  static const bool inside = [] {
    const char* v = std::getenv(kMarker);
    if (v == nullptr || std::string(v) != "1") return false;
    bring_loopback_up();
    return true;
  }();
  return inside;
}

std::vector<std::string> private_netns_command() {
  std::vector<std::string> argv = {"unshare", "--net",  "--mount",
                                   "--pid",   "--fork", "--mount-proc"};
  // Without root a user namespace gives the child the rights it needs inside.
  if (::geteuid() != 0) argv.push_back("--map-root-user");
  for (const char* a : {"--", "env", "-u", "GTEST_OUTPUT"}) argv.emplace_back(a);
  argv.push_back(std::string(kMarker) + "=1");
  argv.push_back(std::filesystem::read_symlink("/proc/self/exe").string());
  return argv;
}

int rerun_program_in_private_netns(char** argv) {
  if (in_private_netns()) return -1;
  auto command = private_netns_command();
  for (char** a = argv + 1; *a != nullptr; ++a) command.emplace_back(*a);
  auto status = process::run_inherited(command);
  return status ? *status : 1;
}

void rerun_current_test_in_private_netns() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  auto argv = private_netns_command();
  argv.push_back(std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name());
  argv.push_back("--gtest_color=no");
  auto run = process::run_process(argv, {.stdin_data = {}, .timeout = std::chrono::seconds(120)});
  ASSERT_TRUE(run.has_value()) << run.error();
  EXPECT_TRUE(run->success()) << "in the private namespace:\n"
                              << run->stdout_bytes << run->stderr_bytes;
  // A child that filtered out every test would pass without checking anything.
  if (run->success()) {
    EXPECT_NE(run->stdout_bytes.find("[  PASSED  ] 1 test"), std::string::npos)
        << run->stdout_bytes;
  }
}

LocalDns::LocalDns(const std::vector<std::string>& records) {
  if (!in_private_netns()) throw std::logic_error("LocalDns outside the private namespace");
  // Our own resolv.conf, seen only inside this mount namespace.
  static const bool resolv_mounted = [] {
    // A fresh name: every namespace's first process has the same pid.
    TempDir dir("pendrel-resolv");
    auto path = dir.path() / "resolv.conf";
    write_file(path, "nameserver 127.0.0.1\noptions timeout:1 attempts:1\n");
    if (::mount(path.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
      fail_setup("bind-mount resolv.conf");
    // The mount keeps the file's content after the folder is removed.
    return true;
  }();
  (void)resolv_mounted;

  std::vector<std::string> args = {"dnsmasq",
                                   "--keep-in-foreground",
                                   "--conf-file=/dev/null",
                                   "--listen-address=127.0.0.1",
                                   "--bind-interfaces",
                                   "--no-resolv",
                                   "--no-hosts",
                                   "--local=/#/",
                                   "--pid-file=",
                                   "--user=root"};
  args.insert(args.end(), records.begin(), records.end());
  std::vector<char*> cargs;
  for (auto& a : args) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ < 0) fail_setup("fork dnsmasq");
  if (pid_ == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    int devnull = ::open("/dev/null", O_RDWR);
    ::dup2(devnull, 1);
    ::execvp(cargs[0], cargs.data());
    ::_exit(127);
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!port_accepts(53)) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("dnsmasq ended at start");
    }
    if (std::chrono::steady_clock::now() > until) throw std::runtime_error("dnsmasq not ready");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

LocalDns::~LocalDns() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

TcpListener::TcpListener(uint16_t port, const std::string& address) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) fail_setup("listener socket");
  int one = 1;
  ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a = ipv4_endpoint(address, port);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
    fail_setup("bind " + address + ":" + std::to_string(port));
  if (::listen(fd_, 128) != 0) fail_setup("listen");
  socklen_t len = sizeof a;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
}

TcpListener::~TcpListener() {
  if (fd_ >= 0) ::close(fd_);
}

SilentListener::SilentListener(uint16_t port, const std::string& address) {
  sockaddr_in a = ipv4_endpoint(address, port);
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
    fail_setup("bind " + address + ":" + std::to_string(port));
  // Backlog 0 holds one finished handshake; the second filler stays pending
  // and every later attempt is dropped unanswered.
  ::listen(listener_, 0);
  for (int i = 0; i < 2; ++i) {
    int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
    fillers_.push_back(c);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

SilentListener::~SilentListener() {
  for (int c : fillers_) ::close(c);
  ::close(listener_);
}

}  // namespace pendrel::testing
