#include "credentials/settings.hpp"

#include <cstdlib>

namespace pendrel::credentials {
namespace {

void override_from_env(std::string& value, const char* name) {
  const char* v = std::getenv(name);
  if (v != nullptr && *v != '\0') value = v;
}

}  // namespace

const DiscoverySettings& discovery_settings() {
  static const DiscoverySettings settings;
  return settings;
}

GoogleSignInSettings google_sign_in_settings() {
  GoogleSignInSettings s;
  override_from_env(s.authorization_endpoint, "PENDREL_GOOGLE_AUTH_ENDPOINT");
  override_from_env(s.token_endpoint, "PENDREL_GOOGLE_TOKEN_ENDPOINT");
  override_from_env(s.userinfo_endpoint, "PENDREL_GOOGLE_USERINFO_ENDPOINT");
  return s;
}

}  // namespace pendrel::credentials
