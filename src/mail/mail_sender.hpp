// Sending of a composed message: always offered to the local sandbox first,
// then, when the account has a stored password or a token, handed to the
// account's SMTP server through curl.
#pragma once

#include <asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mail/curl/curl_config.hpp"
#include "mail/mail_credentials.hpp"
#include "text/json.hpp"

namespace pendrel::mail {

struct SendArgs {
  std::string account_id;
  std::string from_name;
  std::string from_email;
  std::vector<std::string> to;
  std::vector<std::string> cc;
  std::string subject;
  std::string body_html;
  std::string smtp_host;
  uint16_t smtp_port = 0;
  std::string smtp_security;
  std::string smtp_username;
  bool request_read_receipt = false;
  std::optional<bool> allow_insecure_ssl;
  std::optional<std::string> oauth_token;
};

// The command: answers a SendResult record or an error text.
asio::awaitable<CommandResult> smtp_send_email(SendArgs args);

// Offers the message to the sandbox's SMTP port (curl, 4 s limit); true when
// it was accepted. Blocks: run it on the blocking pool.
bool send_to_local_mailpit(const std::string& from, const std::vector<std::string>& recipients,
                           const std::string& message);

// The configuration of the server run, all but its last line (upload-file,
// which send_with_curl adds).
// `sender` and `recipients` are the envelope's bare addresses.
CurlConfig send_curl_config(const SendArgs& args, const std::string& sender,
                            const std::vector<std::string>& recipients, const std::string& scheme,
                            const MailCredentials& creds);

// What a send through the account's server came to.
struct ServerSendOutcome {
  enum class Kind {
    finished,  // curl ran; see run
    refused,   // a value was refused; nothing was run
    failed,    // the message file or the curl start/wait failed (OS error text)
  };
  Kind kind = Kind::failed;
  CurlRun run;
  std::string error;
};

// Adds the upload-file line, naming the message as curl gets it (a file in
// memory it inherits, never one in a directory), runs curl with the
// configuration and gives what came of it. Blocks: run it on the blocking
// pool.
ServerSendOutcome send_with_curl(const std::string& message, CurlConfig config);

}  // namespace pendrel::mail
