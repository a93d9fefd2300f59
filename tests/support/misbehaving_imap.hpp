// An IMAP server stand-in on 127.0.0.1 that speaks the protocol's wire format
// (greeting, CAPABILITY, LOGIN, SELECT, UID SEARCH, UID FETCH with literals,
// UID STORE, LOGOUT) for a mailbox of numbered messages, and misbehaves on
// the fetches of chosen UIDs the way a broken or hostile server does. It
// serves on its own thread and stops with its owner.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace pendrel::testing {

enum class FetchFault {
  // Announces a literal far longer than what it then sends, and waits.
  overlong_literal,
  // Sends the message but never the tagged completion of the FETCH.
  never_completes,
};

class MisbehavingImap {
 public:
  // Messages with UIDs 1 to `messages`, all unread; the fetch of every UID in
  // `faulty` goes wrong as `fault` says.
  MisbehavingImap(int messages, std::set<int> faulty, FetchFault fault);
  ~MisbehavingImap();
  MisbehavingImap(const MisbehavingImap&) = delete;
  MisbehavingImap& operator=(const MisbehavingImap&) = delete;

  // 0 when the stand-in could not listen.
  uint16_t port() const { return port_; }
  // Every command line received so far (tags removed), in order.
  std::vector<std::string> commands() const;

 private:
  struct Connection;
  void serve();
  void answer(Connection& c, const std::string& line);

  int messages_;
  std::set<int> faulty_;
  FetchFault fault_;
  int listen_fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> commands_;
  std::thread thread_;
};

}  // namespace pendrel::testing
