// Google OAuth 2.0 loopback sign-in: browser consent, redirect listener on
// 127.0.0.1, code exchange and user information through curl.
#pragma once

#include <asio/awaitable.hpp>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "credentials/settings.hpp"
#include "text/json.hpp"

namespace pendrel::credentials {

struct OAuthResult {
  bool ok = false;
  std::optional<std::string> access_token;
  std::optional<std::string> refresh_token;
  std::optional<std::string> email;
  std::optional<std::string> error;

  static OAuthResult failure(std::string error);
  Json to_json() const;
};

// A fresh value for the redirect's `state` check: 256 bits from the kernel's
// secure random source, base64url without padding.
std::expected<std::string, std::string> make_oauth_state();

// The PKCE proof key (RFC 7636): a fresh verifier of 256 random bits in
// base64url, and its S256 challenge, base64url(SHA-256(verifier)).
std::expected<std::string, std::string> make_pkce_verifier();
std::string pkce_challenge(std::string_view verifier);

// Every byte but ALPHA / DIGIT / "-" / "." / "_" / "~" as %XX (upper-case hex),
// as a form value must be sent.
std::string form_encode(std::string_view value);
// %XX sequences decoded; anything else, a malformed "%" included, kept.
std::string percent_decode(std::string_view value);

// The consent page's address, ending with the state and the S256 challenge.
std::string consent_address(const GoogleSignInSettings& settings, std::string_view client_id,
                            std::string_view redirect_uri, std::string_view state,
                            std::string_view code_challenge);

// The text after the first "{key}=" up to the next "&", space or the end, kept
// percent-encoded; nullopt when "{key}=" does not occur.
std::optional<std::string> redirect_parameter(std::string_view request, std::string_view key);

// The fixed page the browser gets once the redirect has been accepted.
std::string_view oauth_answer_page();

// Token and user-information requests as curl configuration texts; the error
// is the refusal of a value holding a line break. Every form value of the
// token request is percent-encoded here; `code` comes decoded.
std::expected<std::string, std::string> token_request_config(
    const GoogleSignInSettings& settings, std::string_view code, std::string_view client_id,
    std::string_view client_secret, std::string_view redirect_uri, std::string_view code_verifier);
std::expected<std::string, std::string> userinfo_request_config(
    const GoogleSignInSettings& settings, std::string_view access_token);

// Tokens or the error from the token endpoint's answer (curl's standard
// output); `ok` is left false, the caller decides it.
OAuthResult read_token_response(std::string_view output);

// The `email` of a user-information answer, when it has one.
std::optional<std::string> read_userinfo_email(std::string_view output);

asio::awaitable<CommandResult> run_google_sign_in(std::optional<std::string> client_id,
                                                  std::optional<std::string> client_secret,
                                                  GoogleSignInSettings settings);

asio::awaitable<CommandResult> start_google_oauth(std::optional<std::string> client_id,
                                                  std::optional<std::string> client_secret);

}  // namespace pendrel::credentials
