// Pieces every loopback test server shares: a free port, a self-signed
// certificate made per run, a bounded readiness wait, and a child process that
// is killed and reaped when its owner goes away.
#pragma once

#include <netinet/in.h>
#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace pendrel::testing {

// The IPv4 address 127.0.0.1:port.
sockaddr_in loopback(uint16_t port);

// A socket listening on 127.0.0.1 on a port of the system's choice, which
// goes to `port`; -1 (and port 0) when that fails.
int listen_on_loopback(uint16_t& port);

// A TCP port on 127.0.0.1 that was free a moment ago (bound to port 0, then
// released), for servers that cannot be told to pick one themselves.
uint16_t find_free_port();

// Writes a self-signed certificate and key for localhost / 127.0.0.1 with
// `openssl req`; answers openssl's error output when it fails.
std::expected<void, std::string> make_self_signed_cert(const std::filesystem::path& cert,
                                                       const std::filesystem::path& key);

// Waits, at most limit_ms, until 127.0.0.1:port accepts a TCP connection.
bool wait_for_port(uint16_t port, int limit_ms);

// A child started without a shell, standard input a pipe kept open for its
// lifetime (a server may end when it closes), outputs appended to files.
class ServerProcess {
 public:
  ServerProcess() = default;
  ~ServerProcess() { stop(); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  std::expected<void, std::string> start(const std::vector<std::string>& argv,
                                         const std::filesystem::path& stdout_file,
                                         const std::filesystem::path& stderr_file);
  // SIGTERM, a short grace, then SIGKILL; always reaps.
  void stop();
  bool running();
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int stdin_fd_ = -1;
};

}  // namespace pendrel::testing
