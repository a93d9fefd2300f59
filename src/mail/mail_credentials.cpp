#include "mail/mail_credentials.hpp"

#include <asio/experimental/awaitable_operators.hpp>
#include <asio/post.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <tuple>

#include "credentials/secret_store.hpp"
#include "text/text.hpp"

namespace pendrel::mail {
namespace {

asio::awaitable<std::optional<std::string>> token_lookup_apart(std::string account_id) {
  auto executor = co_await asio::this_coro::executor;
  co_await asio::post(executor, asio::use_awaitable);
  co_return co_await credentials::get_account_token(std::move(account_id));
}

}  // namespace

asio::awaitable<MailCredentials> choose_mail_credentials(std::string account_id,
                                                         std::optional<std::string> password_arg,
                                                         std::optional<std::string> token_arg) {
  using namespace asio::experimental::awaitable_operators;
  MailCredentials c;
  const bool own_password = password_arg && !text::is_blank(*password_arg);
  if (own_password) c.password = std::move(password_arg);
  if (token_arg) c.token = std::move(token_arg);
  // Named: g++ 12 destroys temporaries of a co_await expression twice.
  std::string id = account_id;
  // A token given with the call is used whatever password there is, so the
  // stored password is not looked up then: that would only delay the run.
  if (!own_password && !token_arg) {
    // Two lookups, each a child of its own that waits on the secret
    // service: run at the same time, the token's started from another worker
    // while this one starts the password's, so that neither child's start
    // waits for the other's.
    auto token = token_lookup_apart(std::move(account_id));
    auto secret = credentials::get_account_secret(std::move(id));
    std::tie(c.token, c.password) = co_await (std::move(token) && std::move(secret));
  } else if (!token_arg) {
    c.token = co_await credentials::get_account_token(std::move(account_id));
  }
  co_return c;
}

}  // namespace pendrel::mail
