// What every send test starts from: the arguments of one message and a
// fixture that gives each send its own HOME, TMPDIR and no secret service.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "credentials/secrets_file.hpp"
#include "mail/mail_sender.hpp"
#include "runtime/runtime.hpp"
#include "support/temp_home.hpp"

namespace pendrel::mail {

inline SendArgs make_args(uint16_t port) {
  SendArgs a;
  a.account_id = "acc-7";
  a.from_name = "Ada \"the\" Byron";
  a.from_email = "ada@example.org";
  a.to = {"bob@example.org", "carl@example.org"};
  a.cc = {"dan@example.org"};
  a.subject = "Gr\u00fc\u00dfe";
  a.body_html = "<p>one</p>\n.\r\n<p>two</p>";
  a.smtp_host = "127.0.0.1";
  a.smtp_port = port;
  a.smtp_security = "None";
  a.smtp_username = "ada";
  return a;
}

inline CommandResult send(SendArgs a) { return runtime::block_on(smtp_send_email(std::move(a))); }

// Every send runs with its own HOME (no stored password unless a test writes
// one), a secret service that cannot be reached, and its own TMPDIR, which
// must be empty again afterwards.
class SendTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Test servers keep their own folders here too; only message files count.
    const auto left = testing::entry_names(
        tmp_.path(), [](const std::string& name) { return name.starts_with("pendrel-msg"); });
    EXPECT_TRUE(left.empty()) << "left in TMPDIR: " << ::testing::PrintToString(left);
  }

  void store_password(const std::string& account, const std::string& password) {
    Json j = {{account, password}};
    testing::write_file(credentials::secrets_file_path(), j.dump(), 0600);
  }

  testing::TempHome home_;
  testing::TempDir tmp_{"pendrel-send-tmp"};
  testing::ScopedEnv tmpdir_{"TMPDIR", tmp_.path().string()};
  testing::NoSessionBus no_bus_;
};

}  // namespace pendrel::mail
