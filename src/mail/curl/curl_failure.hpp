// What a failed curl run means, in words a user can act on: the one mapping
// from curl's exit status (and, where one status covers several causes, its
// first line of error output) to a plain text, shared by the connection
// tests, the synchronisation and the sending.
#pragma once

#include <string>
#include <string_view>

#include "mail/curl/curl_config.hpp"

namespace pendrel::mail {

struct CurlFailure {
  enum class Kind {
    login_refused,    // the server turned the user name and password or token down
    command_refused,  // logged in, then a later command was refused
    other,            // no login was judged: TLS, connection, time, protocol
  };
  Kind kind = Kind::other;
  // "the certificate is not trusted", "the server did not answer within 15
  // seconds", ...
  std::string cause;
  // curl's own first line ("curl: (60) SSL certificate problem: ..."), never
  // the explanations it prints after it; empty where that line would
  // mislead (a time-out's byte count) or curl said nothing.
  std::string detail;

  // The cause, then the detail in parentheses when there is one.
  std::string text() const;
};

// The first line of curl's error output that carries its message ("curl:
// (N) ..."), else its first non-blank line, trimmed; empty when it wrote
// nothing.
std::string curl_first_line(std::string_view error_output);

// The failure of a finished run that did not succeed; `max_time_seconds` is
// the run's own limit, named in the time-out text.
CurlFailure describe_curl_failure(const CurlRun& run, long long max_time_seconds);

}  // namespace pendrel::mail
