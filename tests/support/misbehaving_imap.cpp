#include "support/misbehaving_imap.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/server_process.hpp"

namespace pendrel::testing {

struct MisbehavingImap::Connection {
  int fd = -1;
  std::string in;
  bool stalled = false;  // a faulty fetch is under way: nothing more is answered
};

namespace {

void send_all(int fd, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

std::string message(int uid) {
  return "From: Sender <s@x.test>\r\nTo: alice@x.test\r\nSubject: message " +
         std::to_string(uid) + "\r\nDate: Tue, 13 Oct 2026 08:00:00 +0000\r\n\r\nbody " +
         std::to_string(uid) + "\r\n";
}

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

MisbehavingImap::MisbehavingImap(int messages, std::set<int> faulty, FetchFault fault)
    : messages_(messages), faulty_(std::move(faulty)), fault_(fault) {
  listen_fd_ = listen_on_loopback(port_);
  if (listen_fd_ < 0) return;
  thread_ = std::thread([this] { serve(); });
}

MisbehavingImap::~MisbehavingImap() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listen_fd_ >= 0) close(listen_fd_);
}

std::vector<std::string> MisbehavingImap::commands() const {
  std::lock_guard lock(mutex_);
  return commands_;
}

void MisbehavingImap::answer(Connection& c, const std::string& line) {
  const size_t space = line.find(' ');
  const std::string tag = line.substr(0, space);
  const std::string command = space == std::string::npos ? "" : line.substr(space + 1);
  {
    std::lock_guard lock(mutex_);
    commands_.push_back(command);
  }
  const std::string verb = upper(command.substr(0, command.find(' ')));
  std::string all;
  for (int uid = 1; uid <= messages_; ++uid) all += " " + std::to_string(uid);
  std::string out;
  if (verb == "CAPABILITY") {
    out = "* CAPABILITY IMAP4rev1\r\n" + tag + " OK done\r\n";
  } else if (verb == "LOGIN") {
    out = tag + " OK logged in\r\n";
  } else if (verb == "SELECT" || verb == "EXAMINE") {
    out = "* " + std::to_string(messages_) + " EXISTS\r\n* OK [UIDVALIDITY 7] ok\r\n" + tag +
          " OK [READ-WRITE] selected\r\n";
  } else if (verb == "UID" && upper(command).starts_with("UID SEARCH")) {
    // Every message is unread.
    out = "* SEARCH" + all + "\r\n" + tag + " OK done\r\n";
  } else if (verb == "UID" && upper(command).starts_with("UID FETCH ")) {
    const int uid = std::atoi(command.c_str() + 10);
    const std::string body = message(uid);
    const std::string head = "* " + std::to_string(uid) + " FETCH (UID " + std::to_string(uid) +
                             " BODY[] {";
    if (uid < 1 || uid > messages_) {
      out = tag + " OK done\r\n";
    } else if (!faulty_.count(uid)) {
      out = head + std::to_string(body.size()) + "}\r\n" + body + ")\r\n" + tag + " OK done\r\n";
    } else if (fault_ == FetchFault::overlong_literal) {
      out = head + "1000000}\r\n" + body;
      c.stalled = true;
    } else {
      out = head + std::to_string(body.size()) + "}\r\n" + body + ")\r\n";
      c.stalled = true;
    }
  } else if (verb == "UID" && upper(command).starts_with("UID STORE")) {
    out = tag + " OK stored\r\n";
  } else if (verb == "LOGOUT") {
    out = "* BYE\r\n" + tag + " OK bye\r\n";
  } else if (verb == "NOOP") {
    out = tag + " OK\r\n";
  } else {
    out = tag + " BAD unknown command\r\n";
  }
  send_all(c.fd, out);
}

void MisbehavingImap::serve() {
  std::vector<Connection> connections;
  char buf[4096];
  while (!stop_) {
    std::vector<pollfd> fds{{listen_fd_, POLLIN, 0}};
    for (const auto& c : connections) fds.push_back({c.fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), 100) <= 0) continue;
    if (fds[0].revents & POLLIN) {
      const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        send_all(fd, "* OK stand-in ready\r\n");
        connections.push_back({fd, {}, false});
      }
    }
    for (size_t i = 1; i < fds.size(); ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      Connection& c = connections[i - 1];
      const ssize_t n = ::read(c.fd, buf, sizeof buf);
      if (n <= 0) {
        close(c.fd);
        c.fd = -1;
        continue;
      }
      c.in.append(buf, static_cast<size_t>(n));
      size_t lf;
      while (!c.stalled && (lf = c.in.find("\r\n")) != std::string::npos) {
        const std::string line = c.in.substr(0, lf);
        c.in.erase(0, lf + 2);
        answer(c, line);
      }
    }
    std::erase_if(connections, [](const Connection& c) { return c.fd < 0; });
  }
  for (const auto& c : connections) close(c.fd);
}

}  // namespace pendrel::testing
