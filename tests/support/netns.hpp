// A private network namespace for tests that need fixed ports or DNS: the
// current test runs again in a child process inside fresh network, mount and
// PID namespaces with only loopback, so nothing it binds or asks can touch the
// machine's own services, and everything it starts ends with it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pendrel::testing {

// True inside the namespace that rerun_current_test_in_private_netns made.
bool in_private_netns();

// Runs the current test in the child and adds a failure (with the child's
// output) when it fails there.
void rerun_current_test_in_private_netns();

// For tools outside a test (benchmarks): unless already inside, runs this
// program again with the same arguments in the private namespace and answers
// its exit status; inside, answers -1 and the caller goes on.
int rerun_program_in_private_netns(char** argv);

// First statement of a test body that must run in the private namespace.
#define PENDREL_RUN_IN_PRIVATE_NETNS()                           \
  do {                                                           \
    if (!::pendrel::testing::in_private_netns()) {               \
      ::pendrel::testing::rerun_current_test_in_private_netns(); \
      return;                                                    \
    }                                                            \
  } while (0)

// Whether something accepts TCP connections on 127.0.0.1:port.
bool port_accepts(uint16_t port);

// dnsmasq answering on 127.0.0.1:53 with only the records given (every other
// name gets an empty answer), and /etc/resolv.conf pointed at it for the
// namespace. Record arguments use dnsmasq's own forms, e.g.
// "--mx-host=example.test,mx1.example.test,10" or
// "--host-record=imap.example.test,127.0.0.2". Only inside the namespace.
class LocalDns {
 public:
  explicit LocalDns(const std::vector<std::string>& records);
  ~LocalDns();
  LocalDns(const LocalDns&) = delete;
  LocalDns& operator=(const LocalDns&) = delete;

 private:
  pid_t pid_ = -1;
};

// A TCP socket listening on address:port; connections complete in the
// kernel's backlog and are never read. port 0 picks a free one.
class TcpListener {
 public:
  explicit TcpListener(uint16_t port, const std::string& address = "127.0.0.1");
  ~TcpListener();
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;
  uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// A listener whose accept queue is kept full, so that further connection
// attempts get no answer at all and wait out their own limit.
class SilentListener {
 public:
  explicit SilentListener(uint16_t port, const std::string& address = "127.0.0.1");
  ~SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

 private:
  int listener_ = -1;
  std::vector<int> fillers_;
};

}  // namespace pendrel::testing
