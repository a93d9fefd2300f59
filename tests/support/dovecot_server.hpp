// A real Dovecot IMAP server for tests: its own temporary directory and
// configuration, passwd-file users, a self-signed certificate made per run,
// a plain port (STARTTLS offered when TLS is on) and an implicit-TLS port, all
// on 127.0.0.1. Killed and reaped by the destructor.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "support/server_process.hpp"
#include "support/temp_home.hpp"

namespace pendrel::testing {

struct MailUser {
  std::string name;
  std::string password;  // also accepted as a bearer token (XOAUTH2/OAUTHBEARER)
};

struct DovecotOptions {
  std::vector<MailUser> users = {{"alice", "alice-pass"}};
  // false: no TLS at all (no STARTTLS on the plain port, no implicit-TLS port).
  bool tls = true;
};

class DovecotServer {
 public:
  explicit DovecotServer(DovecotOptions options = {});
  ~DovecotServer();
  DovecotServer(const DovecotServer&) = delete;
  DovecotServer& operator=(const DovecotServer&) = delete;

  // Empty when the server is up and answering; otherwise why it is not
  // (tests ASSERT_EQ(server.error(), "")).
  const std::string& error() const { return error_; }

  uint16_t imap_port() const { return imap_port_; }    // plain; STARTTLS when tls
  uint16_t imaps_port() const { return imaps_port_; }  // implicit TLS; 0 without tls
  const std::filesystem::path& dir() const { return dir_.path(); }
  const std::filesystem::path& cert_path() const { return cert_path_; }
  const std::vector<MailUser>& users() const { return options_.users; }

  // Stores a raw RFC 822 message (CRLF or LF lines) in the user's mailbox
  // (created when missing) with `doveadm save`; answers the new message's UID.
  std::expected<uint32_t, std::string> save_message(const std::string& user,
                                                    const std::string& message,
                                                    const std::string& mailbox = "INBOX");

  // `doveadm fetch -u user <fields> mailbox <mailbox> uid <uid>`: the raw
  // answer text ("flags: \\Seen ...").
  std::expected<std::string, std::string> fetch(const std::string& user, const std::string& fields,
                                                uint32_t uid, const std::string& mailbox = "INBOX");
  // The flags of one message, e.g. "\\Seen \\Flagged" (may be empty).
  std::expected<std::string, std::string> flags(const std::string& user, uint32_t uid,
                                                const std::string& mailbox = "INBOX");

  // `doveadm flags add`: e.g. "\\Seen \\Flagged" on one message.
  std::expected<void, std::string> add_flags(const std::string& user, uint32_t uid,
                                             const std::string& flags,
                                             const std::string& mailbox = "INBOX");

  // Any doveadm subcommand against this server's configuration; answers its
  // standard output when it exits 0.
  std::expected<std::string, std::string> doveadm(const std::vector<std::string>& args,
                                                  const std::string& stdin_data = "");

  // Dovecot's own log (errors and info), for failure messages.
  std::string log() const;

 private:
  std::string start();
  void stop();

  DovecotOptions options_;
  TempDir dir_;
  std::filesystem::path conf_path_;
  std::filesystem::path cert_path_;
  uint16_t imap_port_ = 0;
  uint16_t imaps_port_ = 0;
  ServerProcess process_;
  std::string error_;
};

}  // namespace pendrel::testing
