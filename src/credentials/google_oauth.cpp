#include "credentials/google_oauth.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/socket.h>

#include <array>
#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <cerrno>
#include <exception>
#include <variant>

#include "mail/curl/curl_config.hpp"
#include "process/process.hpp"
#include "runtime/runtime.hpp"
#include "text/text.hpp"

namespace pendrel::credentials {
namespace {

constexpr std::string_view kClientIdRequired =
    "Google Cloud Client ID required for OAuth2 browser flow. Alternatively, use Google App "
    "Password which connects instantly with zero setup.";
constexpr std::string_view kCancelled = "OAuth flow cancelled or received no code";
constexpr std::string_view kTimedOut = "Google OAuth authentication timed out (2 minutes).";
constexpr size_t kRedirectReadLimit = 4096;

constexpr auto as_tuple_awaitable = asio::experimental::as_tuple(asio::use_awaitable);

std::string base64url(const unsigned char* data, size_t size) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (size_t i = 0; i < size; ++i) {
    bits = (bits << 8) | data[i];
    count += 8;
    while (count >= 6) {
      count -= 6;
      out += kAlphabet[(bits >> count) & 0x3f];
    }
  }
  if (count > 0) out += kAlphabet[(bits << (6 - count)) & 0x3f];
  return out;
}

std::optional<std::string> string_member(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Accepts one connection and reads once; answers the code, or the outcome text
// when the redirect is unusable. The browser gets the answer page only after
// its state matched, so a stray local connection learns nothing.
asio::awaitable<std::expected<std::string, std::string>> receive_redirect(
    asio::ip::tcp::acceptor& acceptor, const std::string& state) {
  auto cancelled = std::unexpected(std::string(kCancelled));
  auto [accept_error, socket] = co_await acceptor.async_accept(as_tuple_awaitable);
  if (accept_error) co_return cancelled;
  ::fcntl(socket.native_handle(), F_SETFD, FD_CLOEXEC);
  std::array<char, kRedirectReadLimit> buffer{};
  auto [read_error, n] = co_await socket.async_read_some(asio::buffer(buffer), as_tuple_awaitable);
  if (read_error && read_error != asio::error::eof) co_return cancelled;
  const std::string request = text::lossy_utf8(std::string_view(buffer.data(), n));
  auto code = redirect_parameter(request, "code");
  auto received_state = redirect_parameter(request, "state");
  asio::error_code ignored;
  if (!code || received_state != state) {
    socket.close(ignored);
    co_return cancelled;
  }
  co_await asio::async_write(socket, asio::buffer(oauth_answer_page()), as_tuple_awaitable);
  socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  socket.close(ignored);
  co_return *code;
}

}  // namespace

OAuthResult OAuthResult::failure(std::string error) {
  OAuthResult r;
  r.error = std::move(error);
  return r;
}

Json OAuthResult::to_json() const {
  auto optional = [](const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); };
  Json j = Json::object();
  j["ok"] = ok;
  j["access_token"] = optional(access_token);
  j["refresh_token"] = optional(refresh_token);
  j["email"] = optional(email);
  j["error"] = optional(error);
  return j;
}

std::expected<std::string, std::string> make_oauth_state() {
  std::array<unsigned char, 32> bytes{};
  size_t filled = 0;
  while (filled < bytes.size()) {
    ssize_t n = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(text::os_error_text(errno));
    }
    filled += static_cast<size_t>(n);
  }
  return base64url(bytes.data(), bytes.size());
}

std::string consent_address(const GoogleSignInSettings& s, std::string_view client_id,
                            std::string_view redirect_uri, std::string_view state) {
  std::string a = s.authorization_endpoint;
  a += "?client_id=";
  a += client_id;
  a += "&redirect_uri=";
  a += redirect_uri;
  a += "&response_type=code&scope=";
  a += s.mail_scope;
  a += "%20";
  a += s.address_scope;
  a += "&access_type=offline&prompt=consent&state=";
  a += state;
  return a;
}

std::optional<std::string> redirect_parameter(std::string_view request, std::string_view key) {
  const std::string needle = std::string(key) + "=";
  size_t at = request.find(needle);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = request.substr(at + needle.size());
  return std::string(rest.substr(0, rest.find_first_of("& ")));
}

std::string_view oauth_answer_page() {
  return "HTTP/1.1 200 OK\r\n"
         "Content-Type: text/html\r\n"
         "Connection: close\r\n"
         "\r\n"
         "<html><body style=\"font-family: sans-serif; text-align: center; padding-top: 50px; "
         "background: #0f172a; color: #f8fafc;\"><h2>Kestle Pendrel: Google Authentication "
         "Successful!</h2><p>You can close this window and return to the "
         "application.</p></body></html>";
}

std::expected<std::string, std::string> token_request_config(const GoogleSignInSettings& s,
                                                             std::string_view code,
                                                             std::string_view client_id,
                                                             std::string_view client_secret,
                                                             std::string_view redirect_uri) {
  std::string body = "code=";
  body += code;
  body += "&client_id=";
  body += client_id;
  body += "&client_secret=";
  body += client_secret;
  body += "&redirect_uri=";
  body += redirect_uri;
  body += "&grant_type=authorization_code";
  mail::CurlConfig config;
  config.quoted("url", s.token_endpoint)
      .quoted("request", "POST")
      .quoted("header", "Content-Type: application/x-www-form-urlencoded")
      .quoted("data-raw", body)
      .number("max-time", 15)
      .flag("silent");
  return config.text();
}

std::expected<std::string, std::string> userinfo_request_config(const GoogleSignInSettings& s,
                                                                std::string_view access_token) {
  mail::CurlConfig config;
  config.quoted("url", s.userinfo_endpoint)
      .quoted("header", "Authorization: Bearer " + std::string(access_token))
      .number("max-time", 10)
      .flag("silent");
  return config.text();
}

OAuthResult read_token_response(std::string_view output) {
  const std::string text = text::lossy_utf8(output);
  Json answer = Json::parse(text, nullptr, false);
  if (answer.is_discarded()) return OAuthResult::failure("Invalid token response: " + text);
  OAuthResult result;
  if (!answer.is_object()) return result;
  // An error_description of any other type settles that there is no error;
  // only its absence lets `error` decide.
  if (answer.contains("error_description")) {
    result.error = string_member(answer, "error_description");
  } else {
    result.error = string_member(answer, "error");
  }
  if (result.error) return result;
  result.access_token = string_member(answer, "access_token");
  result.refresh_token = string_member(answer, "refresh_token");
  return result;
}

std::optional<std::string> read_userinfo_email(std::string_view output) {
  Json answer = Json::parse(text::lossy_utf8(output), nullptr, false);
  if (answer.is_discarded() || !answer.is_object()) return std::nullopt;
  return string_member(answer, "email");
}

asio::awaitable<CommandResult> run_google_sign_in(std::optional<std::string> client_id_arg,
                                                  std::optional<std::string> client_secret_arg,
                                                  GoogleSignInSettings settings) {
  using namespace asio::experimental::awaitable_operators;
  const std::string client_id(text::trim(client_id_arg.value_or("")));
  const std::string client_secret = client_secret_arg.value_or("");
  if (client_id.empty()) co_return OAuthResult::failure(std::string(kClientIdRequired)).to_json();

  auto executor = co_await asio::this_coro::executor;
  asio::ip::tcp::acceptor acceptor(executor);
  asio::error_code ec;
  const asio::ip::tcp::endpoint loopback(asio::ip::make_address_v4("127.0.0.1"), 0);
  // Close-on-exec from the start: the browser and curl started below (and any
  // child another command starts meanwhile) must not keep the listener open.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) ec.assign(errno, asio::system_category());
  if (!ec) acceptor.assign(loopback.protocol(), fd, ec);
  if (!ec) acceptor.bind(loopback, ec);
  if (!ec) acceptor.listen(128, ec);
  if (ec) {
    co_return std::unexpected("Failed to bind loopback TCP listener: " +
                              text::os_error_text(ec.value()));
  }
  auto local = acceptor.local_endpoint(ec);
  if (ec) {
    co_return std::unexpected("Failed to retrieve local port: " + text::os_error_text(ec.value()));
  }
  const std::string redirect_uri = "http://127.0.0.1:" + std::to_string(local.port());

  auto state = make_oauth_state();
  if (!state) co_return std::unexpected(state.error());

  // The browser is never waited for; when it cannot start, the time limit
  // ends the sign-in.
  (void)process::spawn_detached(
      {"xdg-open", consent_address(settings, client_id, redirect_uri, *state)});

  asio::steady_timer limit(executor, settings.redirect_limit);
  auto redirect =
      co_await (receive_redirect(acceptor, *state) || limit.async_wait(as_tuple_awaitable));
  acceptor.close(ec);
  if (redirect.index() == 1) co_return OAuthResult::failure(std::string(kTimedOut)).to_json();
  auto code = std::get<0>(std::move(redirect));
  if (!code) co_return OAuthResult::failure(code.error()).to_json();

  auto token_config = token_request_config(settings, *code, client_id, client_secret, redirect_uri);
  if (!token_config) {
    co_return OAuthResult::failure("Failed to exchange Google OAuth code: " + token_config.error())
        .to_json();
  }
  auto exchange = co_await mail::run_curl_config(std::move(*token_config));
  if (!exchange) co_return std::unexpected(exchange.error());
  if (!exchange->succeeded()) {
    co_return OAuthResult::failure("Failed to exchange Google OAuth code: " +
                                   text::lossy_utf8(exchange->stderr_bytes))
        .to_json();
  }
  OAuthResult result = read_token_response(exchange->stdout_bytes);
  if (result.error || !result.access_token) co_return result.to_json();
  result.ok = true;

  if (auto info_config = userinfo_request_config(settings, *result.access_token)) {
    auto info = co_await mail::run_curl_config(std::move(*info_config));
    if (info && info->succeeded()) result.email = read_userinfo_email(info->stdout_bytes);
  }
  co_return result.to_json();
}

asio::awaitable<CommandResult> start_google_oauth(std::optional<std::string> client_id,
                                                  std::optional<std::string> client_secret) {
  try {
    co_return co_await run_google_sign_in(std::move(client_id), std::move(client_secret),
                                          google_sign_in_settings());
  } catch (const std::exception& e) {
    co_return std::unexpected(std::string(e.what()));
  }
}

}  // namespace pendrel::credentials
