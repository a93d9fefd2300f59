// Outside parties' hosts, domains and addresses that discovery and the Google
// sign-in use. Each has a built-in default, the party's published value; the
// sign-in's endpoints may be redirected by PENDREL_GOOGLE_* variables (tests
// point them at loopback).
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace pendrel::credentials {

struct DiscoverySettings {
  std::vector<std::string> apple_domains{"icloud.com", "me.com", "mac.com"};
  std::string apple_imap_host = "imap.mail.me.com";
  std::string apple_smtp_host = "smtp.mail.me.com";
  std::string apple_mx_host = "mx01.mail.icloud.com";
  std::string apple_security_site = "https://appleid.apple.com";

  std::vector<std::string> microsoft_domains{"outlook.com", "hotmail.com", "live.com",
                                             "office365.com"};
  std::string microsoft_imap_host = "outlook.office365.com";
  std::string microsoft_smtp_host = "smtp.office365.com";
  std::string microsoft_outlook_domain = "outlook.com";

  std::string google_gmail_domain = "gmail.com";
  std::string google_alt_gmail_domain = "googlemail.com";
  std::string google_imap_host = "imap.gmail.com";
  std::string google_smtp_host = "smtp.gmail.com";
  std::string google_company_domain = "google.com";
  std::string google_primary_mx_host = "aspmx.l.google.com";
  std::string google_app_password_page = "https://myaccount.google.com/apppasswords";

  std::string hostinger_imap_host = "imap.hostinger.com";
  std::string hostinger_smtp_host = "smtp.hostinger.com";

  std::string zoho_imap_host = "imap.zoho.com";
  std::string zoho_smtp_host = "smtp.zoho.com";

  std::string example_address = "name@company.com";
};

struct GoogleSignInSettings {
  std::string authorization_endpoint = "https://accounts.google.com/o/oauth2/v2/auth";
  std::string token_endpoint = "https://oauth2.googleapis.com/token";
  std::string userinfo_endpoint = "https://www.googleapis.com/oauth2/v2/userinfo";
  std::string mail_scope = "https://mail.google.com/";
  std::string address_scope = "https://www.googleapis.com/auth/userinfo.email";
  // How long the loopback listener waits for the browser's redirect.
  std::chrono::milliseconds redirect_limit{std::chrono::minutes(2)};
};

const DiscoverySettings& discovery_settings();

// The defaults, with PENDREL_GOOGLE_AUTH_ENDPOINT, PENDREL_GOOGLE_TOKEN_ENDPOINT
// and PENDREL_GOOGLE_USERINFO_ENDPOINT taking the place of the endpoints when
// set and not empty.
GoogleSignInSettings google_sign_in_settings();

}  // namespace pendrel::credentials
