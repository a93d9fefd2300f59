#include "mail/mail_credentials.hpp"

#include "credentials/secret_store.hpp"
#include "text/text.hpp"

namespace pendrel::mail {

asio::awaitable<MailCredentials> choose_mail_credentials(std::string account_id,
                                                         std::optional<std::string> password_arg,
                                                         std::optional<std::string> token_arg) {
  MailCredentials c;
  if (password_arg && !text::is_blank(*password_arg)) {
    c.password = std::move(password_arg);
  } else {
    std::string id = account_id;
    c.password = co_await credentials::get_account_secret(std::move(id));
  }
  if (token_arg)
    c.token = std::move(token_arg);
  else
    c.token = co_await credentials::get_account_token(std::move(account_id));
  co_return c;
}

}  // namespace pendrel::mail
