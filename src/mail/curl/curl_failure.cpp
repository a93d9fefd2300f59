#include "mail/curl/curl_failure.hpp"

#include "text/text.hpp"

namespace pendrel::mail {
namespace {

bool holds(std::string_view text, std::string_view part) {
  return text::ascii_lower(text).find(part) != std::string::npos;
}

// What a TLS handshake error means. OpenSSL says "wrong version number" (or
// one of the others) when the first bytes back were no TLS record at all:
// a plain-text greeting, so the port is a plain one.
std::string handshake_cause(std::string_view line) {
  for (std::string_view plain : {"wrong version number", "packet length too long",
                                 "unknown protocol", "http request", "record layer failure"})
    if (holds(line, plain)) return "the server does not speak TLS on this port";
  return "the TLS handshake with the server failed";
}

// SMTP refusals come back under one status; curl's line names the command.
std::string send_cause(std::string_view line) {
  if (holds(line, "rcpt failed")) return "the server refused a recipient";
  if (holds(line, "mail failed")) return "the server refused the sender";
  if (holds(line, "data failed")) return "the server refused the message";
  return "the connection broke off while sending";
}

}  // namespace

std::string CurlFailure::text() const {
  return detail.empty() ? cause : cause + " (" + detail + ")";
}

std::string curl_first_line(std::string_view error_output) {
  const std::string decoded = text::lossy_utf8(error_output);
  std::string_view rest = decoded;
  std::string first;
  while (!rest.empty()) {
    const size_t lf = rest.find('\n');
    const std::string_view line = text::trim(rest.substr(0, lf));
    rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
    if (line.starts_with("curl: (")) return std::string(line);
    if (first.empty() && !line.empty()) first = line;
  }
  return first;
}

CurlFailure describe_curl_failure(const CurlRun& run, long long max_time_seconds) {
  using Kind = CurlFailure::Kind;
  CurlFailure f;
  f.detail = curl_first_line(run.stderr_bytes);
  if (!run.exited) {
    f.cause = "curl was stopped before it finished";
    return f;
  }
  switch (run.exit_code) {
    case 6:
      f.cause = "the server's name could not be resolved";
      break;
    case 7:
      f.cause = "the server could not be reached";
      break;
    case 8:
      // Said of a reply curl could not read, and of a command the server
      // refused after the login ("Command failed: 502").
      if (holds(f.detail, "command failed")) {
        f.kind = Kind::command_refused;
        f.cause = "the server refused a command";
      } else {
        f.cause = "the server's answer was not understood";
      }
      break;
    case 9:
      f.kind = Kind::command_refused;
      f.cause = "the server refused access to the mailbox";
      break;
    case 28:
      // curl counts only the payload in its "with 0 bytes received", which is
      // untrue of a server that sent its greeting or a byte at a time.
      f.cause = "the server did not answer within " + std::to_string(max_time_seconds) + " seconds";
      f.detail.clear();
      break;
    case 35:
      f.cause = handshake_cause(f.detail);
      break;
    case 51:
    case 60:
    case 83:
    case 90:
    case 91:
      f.cause = "the certificate is not trusted";
      break;
    case 52:
      f.cause = "the server closed the connection without answering";
      break;
    case 55:
      f.kind = holds(f.detail, "failed") ? Kind::command_refused : Kind::other;
      f.cause = send_cause(f.detail);
      break;
    case 56:
      f.cause = "the connection broke off";
      break;
    case 64:
      f.cause = "the server does not offer STARTTLS";
      break;
    case 67:
      f.kind = Kind::login_refused;
      f.cause = "the server refused the login";
      break;
    case 77:
      f.cause = "the system's trusted certificates could not be read";
      break;
    case 78:
      f.kind = Kind::command_refused;
      f.cause = "the server has no such mailbox or message";
      break;
    case 94:
      f.kind = Kind::login_refused;
      f.cause = "the login could not be completed";
      break;
    default:
      f.cause = "curl could not complete the exchange (exit status " +
                std::to_string(run.exit_code) + ")";
      break;
  }
  return f;
}

}  // namespace pendrel::mail
