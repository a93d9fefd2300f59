// A TCP relay on 127.0.0.1 in front of a loopback test server that, on a
// connection whose client has sent a given text, stops passing the server's
// answers on: a server that falls silent mid-answer, for tests of time
// limits. It serves on its own thread and stops with its owner.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace pendrel::testing {

class StallingRelay {
 public:
  StallingRelay(uint16_t target_port, std::string stall_after);
  ~StallingRelay();
  StallingRelay(const StallingRelay&) = delete;
  StallingRelay& operator=(const StallingRelay&) = delete;

  // 0 when the relay could not listen.
  uint16_t port() const { return port_; }
  // Connections the relay has accepted so far.
  int connections() const { return connections_; }

 private:
  void serve();

  int listen_fd_ = -1;
  uint16_t port_ = 0;
  uint16_t target_port_;
  std::string stall_after_;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

}  // namespace pendrel::testing
