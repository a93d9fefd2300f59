#include "support/stalling_relay.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "support/server_process.hpp"

namespace pendrel::testing {
namespace {

struct Pair {
  int client, server;
  bool stalled = false;
  std::string sent;  // what the client sent, kept short, to find the trigger
};

}  // namespace

StallingRelay::StallingRelay(uint16_t target_port, std::string stall_after)
    : target_port_(target_port), stall_after_(std::move(stall_after)) {
  listen_fd_ = listen_on_loopback(port_);
  if (listen_fd_ < 0) return;
  thread_ = std::thread([this] { serve(); });
}

StallingRelay::~StallingRelay() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listen_fd_ >= 0) close(listen_fd_);
}

void StallingRelay::serve() {
  std::vector<Pair> pairs;
  char buf[65536];
  const auto drop = [](Pair& p) {
    close(p.client);
    close(p.server);
    p.client = p.server = -1;
  };
  while (!stop_) {
    std::vector<pollfd> fds{{listen_fd_, POLLIN, 0}};
    for (const auto& p : pairs) {
      fds.push_back({p.client, POLLIN, 0});
      fds.push_back({p.server, POLLIN, 0});
    }
    if (poll(fds.data(), fds.size(), 100) <= 0) continue;
    if (fds[0].revents & POLLIN) {
      const int client = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in t = loopback(target_port_);
      if (client >= 0 && server >= 0 &&
          connect(server, reinterpret_cast<sockaddr*>(&t), sizeof t) == 0) {
        pairs.push_back(Pair{client, server, false, {}});
        ++connections_;
      } else {
        if (client >= 0) close(client);
        if (server >= 0) close(server);
      }
    }
    for (size_t i = 0; i < pairs.size() && 1 + 2 * i + 1 < fds.size(); ++i) {
      Pair& p = pairs[i];
      if (fds[1 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)) {
        const ssize_t n = read(p.client, buf, sizeof buf);
        if (n <= 0 || write(p.server, buf, static_cast<size_t>(n)) != n) {
          drop(p);
          continue;
        }
        p.sent.append(buf, static_cast<size_t>(n));
        if (p.sent.find(stall_after_) != std::string::npos) p.stalled = true;
        if (p.sent.size() > 4096) p.sent.erase(0, p.sent.size() - 256);
      }
      if (fds[2 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)) {
        const ssize_t n = read(p.server, buf, sizeof buf);
        if (n <= 0 || (!p.stalled && write(p.client, buf, static_cast<size_t>(n)) != n)) drop(p);
      }
    }
    std::erase_if(pairs, [](const Pair& p) { return p.client < 0; });
  }
  for (auto& p : pairs) drop(p);
}

}  // namespace pendrel::testing
