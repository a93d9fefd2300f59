// Which password and token a mail command logs in with: the call's own values
// when given, the account's stored ones otherwise.
#pragma once

#include <asio/awaitable.hpp>
#include <optional>
#include <string>

namespace pendrel::mail {

struct MailCredentials {
  std::optional<std::string> password;
  std::optional<std::string> token;

  bool any() const { return password.has_value() || token.has_value(); }
};

// The password is `password_arg` when it is not blank (used untrimmed), else
// the stored secret; the token is `token_arg` when given, else the stored
// access token. Both may end up present; the building rules then prefer the
// token. With `token_arg` given no password is looked up, since none would be
// used. The stored lookups answer none on any failure of their own.
asio::awaitable<MailCredentials> choose_mail_credentials(std::string account_id,
                                                         std::optional<std::string> password_arg,
                                                         std::optional<std::string> token_arg);

}  // namespace pendrel::mail
