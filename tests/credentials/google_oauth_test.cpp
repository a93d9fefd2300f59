#include "credentials/google_oauth.hpp"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "mail/curl/curl_config.hpp"
#include "runtime/runtime.hpp"
#include "support/netns.hpp"
#include "support/stub_bin/stub_log.hpp"
#include "support/temp_home.hpp"

namespace pendrel::credentials {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Stands in for Google's token and user-information endpoints: plain HTTP/1.1
// on loopback, one request per connection, canned JSON answers by path.
class GoogleEndpointsStub {
 public:
  struct Request {
    std::string head;  // request line and headers
    std::string body;
  };

  GoogleEndpointsStub() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0)
      throw std::runtime_error("stub endpoint cannot listen");
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~GoogleEndpointsStub() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  void answer(const std::string& path, std::string body) {
    std::lock_guard lock(mutex_);
    answers_[path] = std::move(body);
  }
  std::vector<Request> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      handle(c);
      ::close(c);
    }
  }
  void handle(int c) {
    std::string data;
    char buf[4096];
    size_t body_at = std::string::npos, length = 0;
    for (;;) {
      pollfd p{c, POLLIN, 0};
      if (::poll(&p, 1, 2000) <= 0) return;
      ssize_t n = ::read(c, buf, sizeof buf);
      if (n <= 0) return;
      data.append(buf, static_cast<size_t>(n));
      if (body_at == std::string::npos) {
        size_t end = data.find("\r\n\r\n");
        if (end == std::string::npos) continue;
        body_at = end + 4;
        std::string lower = data.substr(0, end);
        for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        size_t cl = lower.find("content-length:");
        if (cl != std::string::npos) length = std::stoul(lower.substr(cl + 15));
      }
      if (data.size() >= body_at + length) break;
    }
    Request r{data.substr(0, body_at - 4), data.substr(body_at, length)};
    const std::string path = r.head.substr(
        r.head.find(' ') + 1, r.head.find(' ', r.head.find(' ') + 1) - r.head.find(' ') - 1);
    std::string body;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(r);
      body = answers_.count(path) ? answers_[path] : "{}";
    }
    std::string out = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                      std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    (void)::write(c, out.data(), out.size());
  }

  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> answers_;
  std::vector<Request> requests_;
};

// A port nothing listens on: bound, then closed.
uint16_t closed_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

constexpr const char* kAuthEndpoint = "https://accounts.example.test/o/oauth2/v2/auth";
constexpr const char* kCancelled = "OAuth flow cancelled or received no code";

std::string redirect(const std::string& query) {
  return "GET /?" + query + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: stub\r\n\r\n";
}

// base64url(SHA-256(text)) worked out by coreutils' sha256sum, apart from the
// code under test.
std::string sha256_base64url(const std::string& text) {
  testing::TempDir dir;
  testing::write_file(dir.path() / "in", text);
  FILE* p = ::popen(("sha256sum '" + (dir.path() / "in").string() + "'").c_str(), "r");
  char hex[65] = {};
  size_t got = p ? std::fread(hex, 1, 64, p) : 0;
  if (p) ::pclose(p);
  if (got != 64) return "<sha256sum failed>";
  std::string bytes;
  for (int i = 0; i < 64; i += 2)
    bytes += static_cast<char>(std::stoi(std::string(hex + i, 2), nullptr, 16));
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (unsigned char c : bytes) {
    bits = (bits << 8) | c;
    count += 8;
    while (count >= 6) out += kAlphabet[(bits >> (count -= 6)) & 0x3f];
  }
  if (count > 0) out += kAlphabet[(bits << (6 - count)) & 0x3f];
  return out;
}

class GoogleSignIn : public ::testing::Test {
 protected:
  GoogleSignIn() {
    endpoints_.answer("/token", R"({"access_token":"ya29.tok","refresh_token":"1//ref"})");
    endpoints_.answer("/oauth2/v2/userinfo", R"({"id":"1","email":"me@gmail.com"})");
    settings_.authorization_endpoint = kAuthEndpoint;
    settings_.token_endpoint = endpoints_.url("/token");
    settings_.userinfo_endpoint = endpoints_.url("/oauth2/v2/userinfo");
    settings_.redirect_limit = std::chrono::seconds(10);
  }

  // Signs in with the stand-in browser sending `send` to the redirect address
  // (nullopt: the browser never connects).
  Json sign_in(std::optional<std::string> send, std::optional<std::string> client_id = "cid.apps",
               std::optional<std::string> client_secret = "s3cret") {
    std::optional<testing::ScopedEnv> env;
    if (send)
      env.emplace("PENDREL_STUB_SEND", *send);
    else
      env.emplace("PENDREL_STUB_SEND", std::nullopt);
    auto answer = runtime::block_on(run_google_sign_in(client_id, client_secret, settings_));
    EXPECT_TRUE(answer.has_value()) << answer.error();
    return answer.value_or(Json());
  }

  // The one browser start, after it has finished its exchange.
  Json browser() {
    auto calls = stubs_.wait_for_calls(1);
    EXPECT_EQ(calls.size(), 1u);
    return calls.empty() ? Json() : Json(calls[0]);
  }

  static std::string query_value(const std::string& address, const std::string& key) {
    return redirect_parameter(address, key).value_or("<none>");
  }

  testing::StubPrograms stubs_;
  GoogleEndpointsStub endpoints_;
  GoogleSignInSettings settings_;
};

TEST_F(GoogleSignIn, ExchangesTheCodeAndAsksForTheAddress) {
  auto result = sign_in(redirect("code=4%2F0AbC-d_e&scope=email&state={state}"), "  cid.apps \t",
                        "se\"c\\ret");
  EXPECT_EQ(to_compact_json(result),
            R"({"ok":true,"access_token":"ya29.tok","refresh_token":"1//ref",)"
            R"("email":"me@gmail.com","error":null})");

  auto call = browser();
  ASSERT_EQ(call["argv"].size(), 1u);
  const std::string consent = call["argv"][0];
  const std::string redirect_uri = query_value(consent, "redirect_uri");
  EXPECT_THAT(consent, StartsWith(std::string(kAuthEndpoint) +
                                  "?client_id=cid.apps&redirect_uri=http://127.0.0.1:"));
  EXPECT_THAT(consent, HasSubstr("&response_type=code&scope=https://mail.google.com/"
                                 "%20https://www.googleapis.com/auth/userinfo.email"
                                 "&access_type=offline&prompt=consent&state="));
  EXPECT_EQ(call["answer"], std::string(oauth_answer_page()));
  // The state, then the PKCE challenge close the address.
  const std::string state = query_value(consent, "state");
  const std::string challenge = query_value(consent, "code_challenge");
  EXPECT_GE(state.size(), 22u);
  EXPECT_EQ(consent, std::string(kAuthEndpoint) +
                         "?client_id=cid.apps&redirect_uri=" + redirect_uri +
                         "&response_type=code&scope=https://mail.google.com/"
                         "%20https://www.googleapis.com/auth/userinfo.email"
                         "&access_type=offline&prompt=consent&state=" +
                         state + "&code_challenge=" + challenge + "&code_challenge_method=S256");

  auto requests = endpoints_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_THAT(requests[0].head, StartsWith("POST /token HTTP/1.1"));
  EXPECT_THAT(requests[0].head, HasSubstr("Content-Type: application/x-www-form-urlencoded"));
  // Every form value percent-encoded; the verifier proves the challenge.
  const std::string body = requests[0].body;
  const std::string prefix =
      "code=4%2F0AbC-d_e&client_id=cid.apps&client_secret=se%22c%5Cret"
      "&redirect_uri=http%3A%2F%2F127.0.0.1%3A" +
      redirect_uri.substr(redirect_uri.rfind(':') + 1) +
      "&grant_type=authorization_code&code_verifier=";
  ASSERT_THAT(body, StartsWith(prefix));
  const std::string verifier = body.substr(prefix.size());
  EXPECT_GE(verifier.size(), 43u);
  EXPECT_EQ(verifier.find_first_not_of(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~"),
            std::string::npos);
  EXPECT_EQ(challenge, sha256_base64url(verifier));
  EXPECT_NE(verifier, state);
  EXPECT_THAT(requests[1].head, StartsWith("GET /oauth2/v2/userinfo HTTP/1.1"));
  EXPECT_THAT(requests[1].head, HasSubstr("Authorization: Bearer ya29.tok"));
}

TEST_F(GoogleSignIn, OtherLocalConnectionsNeitherEndNorStallTheSignIn) {
  // Another local process connects first: with a wrong, missing or empty
  // state, or holding the connection open without a word. None gets the page
  // and the browser's own redirect still signs in.
  testing::ScopedEnv rogue(
      "PENDREL_STUB_ROGUE",
      R"(["", "GET /?code=abc&state=not-the-state HTTP/1.1\r\n\r\n", "GET /?code=abc HTTP/1.1\r\n\r\n",)"
      R"( "GET /?code=abc&state= HTTP/1.1\r\n\r\n", "GET /?code=abc&st"])");
  auto result = sign_in(redirect("code=good&state={state}"));
  EXPECT_EQ(result["ok"], true) << result.dump();
  auto call = browser();
  EXPECT_EQ(call["answer"], std::string(oauth_answer_page()));
  EXPECT_EQ(call["rogue_answers"], Json::array({"", "", "", "", ""}));
  auto requests = endpoints_.requests();
  ASSERT_GE(requests.size(), 1u);
  EXPECT_THAT(requests[0].body, StartsWith("code=good&"));
}

TEST_F(GoogleSignIn, OnlyWrongStatesWaitOutTheLimitAndCloseTheListener) {
  settings_.redirect_limit = std::chrono::milliseconds(1500);
  for (const char* query : {"code=abc&state=not-the-state", "code=abc", "code=abc&state="}) {
    testing::StubPrograms stubs;
    auto result = sign_in(redirect(query));
    EXPECT_EQ(result["ok"], false);
    EXPECT_EQ(result["error"], "Google OAuth authentication timed out (2 minutes).") << query;
    EXPECT_TRUE(result["access_token"].is_null());
    auto calls = stubs.wait_for_calls(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]["answer"], "") << query;
    const std::string consent = calls[0]["argv"][0];
    const std::string uri = query_value(consent, "redirect_uri");
    EXPECT_FALSE(
        testing::port_accepts(static_cast<uint16_t>(std::stoi(uri.substr(uri.rfind(':') + 1)))));
  }
  EXPECT_TRUE(endpoints_.requests().empty());
}

TEST_F(GoogleSignIn, ARedirectArrivingInPiecesIsReadWhole) {
  testing::ScopedEnv split("PENDREL_STUB_SPLIT", "3");
  auto result = sign_in(redirect("scope=email&code=4%2Fpieces&state={state}"));
  EXPECT_EQ(result["ok"], true) << result.dump();
  EXPECT_EQ(browser()["answer"], std::string(oauth_answer_page()));
  auto requests = endpoints_.requests();
  ASSERT_GE(requests.size(), 1u);
  EXPECT_THAT(requests[0].body, StartsWith("code=4%2Fpieces&"));
}

TEST_F(GoogleSignIn, RefusedConsentIsCancelledAnEmptyConnectionIsNot) {
  auto refused = sign_in(redirect("error=access_denied&state={state}"));
  EXPECT_EQ(to_compact_json(refused),
            R"({"ok":false,"access_token":null,"refresh_token":null,"email":null,)"
            R"("error":"OAuth flow cancelled or received no code"})");
  EXPECT_EQ(browser()["answer"], "");

  // A connection that sends nothing is not the browser: the wait goes on.
  settings_.redirect_limit = std::chrono::milliseconds(1500);
  testing::StubPrograms stubs;
  auto empty = sign_in(std::string());
  EXPECT_EQ(empty["error"], "Google OAuth authentication timed out (2 minutes).");
  auto calls = stubs.wait_for_calls(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]["answer"], "");
  EXPECT_TRUE(endpoints_.requests().empty());
}

TEST_F(GoogleSignIn, NoRedirectTimesOut) {
  settings_.redirect_limit = std::chrono::milliseconds(300);
  auto result = sign_in(std::nullopt);
  EXPECT_EQ(result["ok"], false);
  EXPECT_EQ(result["error"], "Google OAuth authentication timed out (2 minutes).");
  const std::string consent = browser()["argv"][0];
  const std::string uri = query_value(consent, "redirect_uri");
  EXPECT_FALSE(
      testing::port_accepts(static_cast<uint16_t>(std::stoi(uri.substr(uri.rfind(':') + 1)))));
}

TEST_F(GoogleSignIn, EmptyCodeAndCodeAtTheEndAreSentAsTheyStand) {
  sign_in(redirect("code=&state={state}"));
  testing::StubPrograms again;
  // The code is the last thing of the request line.
  sign_in("GET /?state={state}&code=last%2Fpart\r\n");
  auto requests = endpoints_.requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_THAT(requests[0].body, StartsWith("code=&client_id=cid.apps&"));
  EXPECT_THAT(requests[2].body, StartsWith("code=last%2Fpart&client_id=cid.apps&"));
}

TEST_F(GoogleSignIn, EmptyClientIdStartsNothing) {
  for (std::optional<std::string> id :
       {std::optional<std::string>(), std::optional<std::string>(""),
        std::optional<std::string>(" \t\u3000")}) {
    auto result = sign_in(redirect("code=x&state={state}"), id);
    EXPECT_EQ(result["ok"], false);
    EXPECT_EQ(result["error"],
              "Google Cloud Client ID required for OAuth2 browser flow. Alternatively, use "
              "Google App Password which connects instantly with zero setup.");
    EXPECT_TRUE(result["email"].is_null());
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(stubs_.calls().empty());
}

TEST_F(GoogleSignIn, TokenAnswerFailures) {
  struct Case {
    std::string answer;
    std::string result;
  };
  const std::vector<Case> cases = {
      {R"([{"access_token":"t"}])",
       R"({"ok":false,"access_token":null,"refresh_token":null,"email":null,"error":null})"},
      {R"({"error_description":5,"error":"invalid_grant","access_token":"t"})",
       R"({"ok":true,"access_token":"t","refresh_token":null,"email":"me@gmail.com","error":null})"},
      {R"({"error":"invalid_grant","error_description":"Bad Request","access_token":"t"})",
       R"({"ok":false,"access_token":null,"refresh_token":null,"email":null,"error":"Bad Request"})"},
      {R"({"error":"invalid_client"})",
       R"({"ok":false,"access_token":null,"refresh_token":null,"email":null,)"
       R"("error":"invalid_client"})"},
      {R"({"access_token":7,"refresh_token":"r"})",
       R"({"ok":false,"access_token":null,"refresh_token":"r","email":null,"error":null})"},
      {"<html>nope</html>", R"({"ok":false,"access_token":null,"refresh_token":null,"email":null,)"
                            R"("error":"Invalid token response: <html>nope</html>"})"},
  };
  for (const auto& c : cases) {
    testing::StubPrograms stubs;
    endpoints_.answer("/token", c.answer);
    EXPECT_EQ(to_compact_json(sign_in(redirect("code=c&state={state}"))), c.result) << c.answer;
    EXPECT_EQ(stubs.wait_for_calls(1).size(), 1u);
  }
}

TEST_F(GoogleSignIn, UserInfoFailureLeavesTheAddressEmpty) {
  settings_.userinfo_endpoint = "http://127.0.0.1:" + std::to_string(closed_port()) + "/userinfo";
  EXPECT_EQ(to_compact_json(sign_in(redirect("code=c&state={state}"))),
            R"({"ok":true,"access_token":"ya29.tok","refresh_token":"1//ref","email":null,)"
            R"("error":null})");
  testing::StubPrograms again;
  settings_.userinfo_endpoint = endpoints_.url("/oauth2/v2/userinfo");
  endpoints_.answer("/oauth2/v2/userinfo", R"({"id":"1"})");
  EXPECT_TRUE(sign_in(redirect("code=c&state={state}"))["email"].is_null());
}

TEST_F(GoogleSignIn, UnreachableTokenEndpointIsAnExchangeFailure) {
  settings_.token_endpoint = "http://127.0.0.1:" + std::to_string(closed_port()) + "/token";
  auto result = sign_in(redirect("code=c&state={state}"));
  EXPECT_EQ(result["ok"], false);
  EXPECT_EQ(result["error"], "Failed to exchange Google OAuth code: ");
}

TEST_F(GoogleSignIn, LineBreakInTheSecretNeverReachesCurl) {
  auto result = sign_in(redirect("code=c&state={state}"), "cid", "sec\nret");
  EXPECT_EQ(result["error"],
            "Failed to exchange Google OAuth code: " + std::string(mail::kLineBreakRefusal));
  EXPECT_TRUE(endpoints_.requests().empty());
}

TEST_F(GoogleSignIn, CommandReadsTheEndpointsFromTheEnvironment) {
  testing::ScopedEnv auth("PENDREL_GOOGLE_AUTH_ENDPOINT", kAuthEndpoint);
  testing::ScopedEnv token("PENDREL_GOOGLE_TOKEN_ENDPOINT", settings_.token_endpoint);
  testing::ScopedEnv info("PENDREL_GOOGLE_USERINFO_ENDPOINT", settings_.userinfo_endpoint);
  testing::ScopedEnv send("PENDREL_STUB_SEND", redirect("code=c&state={state}"));
  auto answer = runtime::block_on(start_google_oauth("cid", std::nullopt));
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ((*answer)["email"], "me@gmail.com");
  auto requests = endpoints_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_THAT(requests[0].body, HasSubstr("&client_secret=&redirect_uri="));
}

TEST(GoogleSignInParts, StateIsFreshAndUrlSafe) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    auto state = make_oauth_state();
    ASSERT_TRUE(state.has_value());
    EXPECT_GE(state->size(), 22u);  // 128 bits in base64url
    EXPECT_EQ(state->find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    seen.insert(*state);
  }
  EXPECT_EQ(seen.size(), 50u);
}

TEST(GoogleSignInParts, PkceChallengeIsS256OfTheVerifier) {
  // The worked example of RFC 7636, appendix B.
  EXPECT_EQ(pkce_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  auto a = make_pkce_verifier(), b = make_pkce_verifier();
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  // 43 to 128 characters of the unreserved set.
  EXPECT_GE(a->size(), 43u);
  EXPECT_LE(a->size(), 128u);
  EXPECT_EQ(pkce_challenge(*a), sha256_base64url(*a));
}

TEST(GoogleSignInParts, FormValuesArePercentEncodedAndCodesDecoded) {
  EXPECT_EQ(form_encode("aZ09-._~"), "aZ09-._~");
  EXPECT_EQ(form_encode("a b&c=d+e/f%g\"\\\xC3\xA9"), "a%20b%26c%3Dd%2Be%2Ff%25g%22%5C%C3%A9");
  EXPECT_EQ(percent_decode("4%2F0Ab%2fc"), "4/0Ab/c");
  EXPECT_EQ(percent_decode("a%2"), "a%2");
  EXPECT_EQ(percent_decode("a%zz+b"), "a%zz+b");
  EXPECT_EQ(form_encode(percent_decode("4%2F0AbC-d_e")), "4%2F0AbC-d_e");
}

TEST(GoogleSignInParts, RedirectParameterStopsAtAmpersandOrSpace) {
  EXPECT_EQ(redirect_parameter("GET /?code=a%2Fb&state=s HTTP/1.1", "code"), "a%2Fb");
  EXPECT_EQ(redirect_parameter("GET /?state=s&code=tail", "code"), "tail");
  EXPECT_EQ(redirect_parameter("GET /?code=&state=s", "code"), "");
  EXPECT_EQ(redirect_parameter("GET /?state=s1 HTTP/1.1", "state"), "s1");
  EXPECT_EQ(redirect_parameter("GET /?error=access_denied", "code"), std::nullopt);
}

TEST(GoogleSignInParts, DefaultsWaitTwoMinutesForGooglesConsentPage) {
  GoogleSignInSettings s;
  EXPECT_EQ(s.redirect_limit, std::chrono::seconds(120));
  EXPECT_EQ(s.authorization_endpoint, "https://accounts.google.com/o/oauth2/v2/auth");
}

TEST(GoogleSignInParts, AnswerPageIsTheFixedSuccessPage) {
  EXPECT_EQ(oauth_answer_page(),
            "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n"
            "<html><body style=\"font-family: sans-serif; text-align: center; padding-top: 50px; "
            "background: #0f172a; color: #f8fafc;\"><h2>Kestle Pendrel: Google Authentication "
            "Successful!</h2><p>You can close this window and return to the application.</p>"
            "</body></html>");
}

TEST(GoogleSignInParts, RequestConfigurationsHoldTheirLinesInOrder) {
  GoogleSignInSettings s;
  auto token = token_request_config(s, "c/ +", "id", "a\"b\\", "http://127.0.0.1:5", "v-._~");
  ASSERT_TRUE(token.has_value());
  EXPECT_EQ(*token,
            "url = \"https://oauth2.googleapis.com/token\"\n"
            "request = \"POST\"\n"
            "header = \"Content-Type: application/x-www-form-urlencoded\"\n"
            "data-raw = \"code=c%2F%20%2B&client_id=id&client_secret=a%22b%5C&redirect_uri="
            "http%3A%2F%2F127.0.0.1%3A5&grant_type=authorization_code&code_verifier=v-._~\"\n"
            "max-time = 15\n"
            "silent\n");
  // A line break is refused as it stands, not hidden by the encoding.
  EXPECT_EQ(token_request_config(s, "c", "id", "se\ncret", "http://127.0.0.1:5", "v").error(),
            mail::kLineBreakRefusal);
  auto info = userinfo_request_config(s, "tok");
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(*info,
            "url = \"https://www.googleapis.com/oauth2/v2/userinfo\"\n"
            "header = \"Authorization: Bearer tok\"\n"
            "max-time = 10\n"
            "silent\n");
  EXPECT_FALSE(userinfo_request_config(s, "to\rk").has_value());
}

}  // namespace
}  // namespace pendrel::credentials
