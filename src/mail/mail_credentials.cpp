#include "mail/mail_credentials.hpp"

#include "credentials/secret_store.hpp"
#include "text/text.hpp"

namespace pendrel::mail {

MailCredentials choose_mail_credentials(const std::string& account_id,
                                        const std::optional<std::string>& password_arg,
                                        const std::optional<std::string>& token_arg) {
  MailCredentials c;
  if (password_arg && !text::is_blank(*password_arg)) {
    c.password = password_arg;
  } else {
    c.password = credentials::get_account_secret(account_id);
  }
  c.token = token_arg ? token_arg : credentials::get_account_token(account_id);
  return c;
}

}  // namespace pendrel::mail
