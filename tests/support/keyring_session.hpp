// A private desktop secret service for tests: its own D-Bus session bus and a
// gnome-keyring daemon unlocked with a non-empty password, all below a
// temporary HOME. While it lives, DBUS_SESSION_BUS_ADDRESS and HOME of the
// test process point at it, so secret-tool (and every command that runs it)
// talks to this keyring only; both are restored when it ends.
#pragma once

#include <sys/types.h>

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "support/temp_home.hpp"

namespace pendrel::testing {

class KeyringSession {
 public:
  // Starts the bus and the keyring and checks that a secret can be stored
  // without a prompt. The error says which step failed.
  static std::expected<std::unique_ptr<KeyringSession>, std::string> start();
  ~KeyringSession();
  KeyringSession(const KeyringSession&) = delete;
  KeyringSession& operator=(const KeyringSession&) = delete;

  const std::string& bus_address() const { return bus_address_; }
  const std::filesystem::path& home() const { return dir_.path(); }

  // Store through the application's own save_account_secret, as the page would.
  std::expected<void, std::string> store_password(const std::string& account_id,
                                                  const std::string& secret);
  std::expected<void, std::string> store_token(const std::string& account_id,
                                               const std::string& access_token);

 private:
  KeyringSession();

  TempDir dir_;
  std::string bus_address_;
  pid_t bus_pid_ = -1;
  pid_t keyring_pid_ = -1;
  std::optional<ScopedEnv> bus_env_;
  std::optional<ScopedEnv> home_env_;
};

}  // namespace pendrel::testing
