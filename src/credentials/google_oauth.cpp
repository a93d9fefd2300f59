#include "credentials/google_oauth.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/random.h>
#include <sys/socket.h>

#include <array>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <cerrno>
#include <exception>
#include <memory>
#include <variant>
#include <vector>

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

// One sign-in's wait for the browser's redirect. Everything here runs on one
// strand: the accept loop, each connection's reader and the waiter.
struct RedirectWait {
  RedirectWait(asio::ip::tcp::acceptor listener, std::string expected_state)
      : acceptor(std::move(listener)),
        state(std::move(expected_state)),
        limit(acceptor.get_executor()) {}

  asio::ip::tcp::acceptor acceptor;
  std::string state;
  asio::steady_timer limit;  // cancelled early once there is an outcome
  std::optional<std::expected<std::string, std::string>> outcome;
  std::vector<std::shared_ptr<asio::ip::tcp::socket>> open;

  void settle(std::expected<std::string, std::string> result) {
    if (outcome) return;
    outcome = std::move(result);
    limit.cancel();
  }
  // Ends the wait: no further connection is taken and every open one closes,
  // which ends the readers still waiting on them.
  void close_all() {
    asio::error_code ignored;
    acceptor.close(ignored);
    for (auto& socket : open) socket->close(ignored);
    open.clear();
  }
};

// The request line of what arrived (the whole text when it has no line end).
std::string_view request_line(std::string_view request) {
  return request.substr(0, request.find_first_of("\r\n"));
}

// Reads one connection until its request line is complete, it ends, or the
// limit of 4096 bytes; a request that arrives in several pieces is read whole.
// Only a request carrying our state settles the sign-in; any other one (a
// local process probing the port, a wrong or missing state) is closed without
// an answer and the listener goes on.
asio::awaitable<void> serve_connection(std::shared_ptr<RedirectWait> wait,
                                       std::shared_ptr<asio::ip::tcp::socket> socket) {
  std::string request;
  std::array<char, kRedirectReadLimit> buffer{};
  while (request.size() < kRedirectReadLimit && request.find('\n') == std::string::npos) {
    auto [read_error, n] = co_await socket->async_read_some(
        asio::buffer(buffer.data(), kRedirectReadLimit - request.size()), as_tuple_awaitable);
    request.append(buffer.data(), n);
    if (read_error) break;
  }
  asio::error_code ignored;
  if (wait->outcome) co_return;  // settled meanwhile; the socket is already closed
  const std::string text = text::lossy_utf8(request);
  const std::string_view line = request_line(text);
  auto code = redirect_parameter(line, "code");
  auto received_state = redirect_parameter(line, "state");
  if (received_state != wait->state) {
    socket->close(ignored);
    co_return;
  }
  // Our own redirect: a refused consent (no code) ends the sign-in as cancelled.
  if (!code) {
    socket->close(ignored);
    wait->settle(std::unexpected(std::string(kCancelled)));
    co_return;
  }
  // Ours to finish now: the end of the wait must not close it mid-page.
  std::erase(wait->open, socket);
  wait->settle(percent_decode(*code));
  co_await asio::async_write(*socket, asio::buffer(oauth_answer_page()), as_tuple_awaitable);
  socket->shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  socket->close(ignored);
}

asio::awaitable<void> accept_connections(std::shared_ptr<RedirectWait> wait) {
  auto executor = co_await asio::this_coro::executor;
  while (!wait->outcome) {
    auto socket = std::make_shared<asio::ip::tcp::socket>(executor);
    auto [accept_error] = co_await wait->acceptor.async_accept(*socket, as_tuple_awaitable);
    if (wait->outcome) co_return;
    if (accept_error) {
      wait->settle(std::unexpected(std::string(kCancelled)));
      co_return;
    }
    ::fcntl(socket->native_handle(), F_SETFD, FD_CLOEXEC);
    wait->open.push_back(socket);
    asio::co_spawn(executor, serve_connection(wait, socket), asio::detached);
  }
}

// Listens until a request with our state arrives or `limit` passes; nullopt
// when the time ran out. Runs on the acceptor's strand.
asio::awaitable<std::optional<std::expected<std::string, std::string>>> await_redirect(
    asio::ip::tcp::acceptor acceptor, std::string state, std::chrono::milliseconds limit) {
  auto wait = std::make_shared<RedirectWait>(std::move(acceptor), std::move(state));
  wait->limit.expires_after(limit);
  auto executor = co_await asio::this_coro::executor;
  asio::co_spawn(executor, accept_connections(wait), asio::detached);
  (void)co_await wait->limit.async_wait(as_tuple_awaitable);
  auto outcome = std::move(wait->outcome);
  // Whatever came in after the timer fired does not count any more.
  wait->outcome = std::unexpected(std::string(kTimedOut));
  wait->close_all();
  co_return outcome;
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

namespace {

// 256 bits from the kernel's secure random source, base64url without padding.
std::expected<std::string, std::string> random_base64url() {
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

}  // namespace

std::expected<std::string, std::string> make_oauth_state() { return random_base64url(); }

std::expected<std::string, std::string> make_pkce_verifier() { return random_base64url(); }

std::string pkce_challenge(std::string_view verifier) {
  std::unique_ptr<GChecksum, decltype(&g_checksum_free)> sum(g_checksum_new(G_CHECKSUM_SHA256),
                                                             &g_checksum_free);
  g_checksum_update(sum.get(), reinterpret_cast<const guchar*>(verifier.data()),
                    static_cast<gssize>(verifier.size()));
  std::array<guint8, 32> digest{};
  gsize length = digest.size();
  g_checksum_get_digest(sum.get(), digest.data(), &length);
  return base64url(digest.data(), length);
}

std::string form_encode(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (unsigned char c : value) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::string percent_decode(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '%' && i + 2 < value.size()) {
      int hi = text::hex_value(value[i + 1]), lo = text::hex_value(value[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += value[i];
  }
  return out;
}

std::string consent_address(const GoogleSignInSettings& s, std::string_view client_id,
                            std::string_view redirect_uri, std::string_view state,
                            std::string_view code_challenge) {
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
  // PKCE: a code caught on its way to the listener is useless without the
  // verifier, which only the token request carries.
  a += "&code_challenge=";
  a += code_challenge;
  a += "&code_challenge_method=S256";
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

std::expected<std::string, std::string> token_request_config(
    const GoogleSignInSettings& s, std::string_view code, std::string_view client_id,
    std::string_view client_secret, std::string_view redirect_uri, std::string_view code_verifier) {
  // A value with a line break is refused as it stands, before encoding would
  // hide the break.
  for (std::string_view v : {code, client_id, client_secret, redirect_uri, code_verifier})
    if (auto checked = mail::escape_curl_value(v); !checked)
      return std::unexpected(checked.error());
  std::string body = "code=";
  body += form_encode(code);
  body += "&client_id=";
  body += form_encode(client_id);
  body += "&client_secret=";
  body += form_encode(client_secret);
  body += "&redirect_uri=";
  body += form_encode(redirect_uri);
  body += "&grant_type=authorization_code&code_verifier=";
  body += form_encode(code_verifier);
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
  const std::string client_id(text::trim(client_id_arg.value_or("")));
  const std::string client_secret = client_secret_arg.value_or("");
  if (client_id.empty()) co_return OAuthResult::failure(std::string(kClientIdRequired)).to_json();

  auto executor = co_await asio::this_coro::executor;
  // The listener, its connections and its timer share one strand.
  auto strand = asio::make_strand(executor);
  asio::ip::tcp::acceptor acceptor(strand);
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
  auto verifier = make_pkce_verifier();
  if (!verifier) co_return std::unexpected(verifier.error());

  // The browser is never waited for; when it cannot start, the time limit
  // ends the sign-in.
  (void)process::spawn_detached({"xdg-open", consent_address(settings, client_id, redirect_uri,
                                                             *state, pkce_challenge(*verifier))});

  // The waiting task is made before the co_await: g++ 12 destroys temporaries of a
  // co_await expression twice.
  auto waiting = await_redirect(std::move(acceptor), *state, settings.redirect_limit);
  auto redirect = co_await asio::co_spawn(strand, std::move(waiting), asio::use_awaitable);
  if (!redirect) co_return OAuthResult::failure(std::string(kTimedOut)).to_json();
  auto code = std::move(*redirect);
  if (!code) co_return OAuthResult::failure(code.error()).to_json();

  auto token_config =
      token_request_config(settings, *code, client_id, client_secret, redirect_uri, *verifier);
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
