// The stand-in for the local mail sandbox (tests/support/node/sandbox.mjs):
// SMTP on 127.0.0.1:1025 and the HTTP API on 127.0.0.1:8025. The ports are
// fixed, so suites that start it hold the CTest resource lock "sandbox"
// (tests/sandbox/tests.cmake).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "text/json.hpp"

namespace pendrel::testing {

class SandboxServer {
 public:
  static constexpr int smtp_port = 1025;
  static constexpr int http_port = 8025;

  // Starts node and waits (at most 10 s) until both ports listen.
  SandboxServer();
  // Stops the server and waits for it.
  ~SandboxServer();
  SandboxServer(const SandboxServer&) = delete;
  SandboxServer& operator=(const SandboxServer&) = delete;

  bool running() const { return pid_ > 0; }
  // Why the start failed (node's error output), empty when running.
  const std::string& error() const { return error_; }

  // Deletes every message, through the API's own delete route.
  bool clear();
  // Hands a message to the SMTP port with curl; true when it was accepted.
  bool deliver(const std::string& from, const std::vector<std::string>& recipients,
               const std::string& message);
  // Puts an entry first in the list: `summary` is served as one element of
  // "messages" (any JSON value) and `detail_body` verbatim as its detail
  // answer, so tests can produce answers with missing or odd keys.
  bool plant(const Json& summary, const std::string& detail_body);
  // The list answer (GET /api/v1/messages?limit=N), null when unreadable.
  Json messages(int limit = 50);
  // The raw source of one message as the SMTP port received it.
  std::string raw(const std::string& id);

 private:
  bool start();

  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  std::string error_;
};

}  // namespace pendrel::testing
