/*
 * Works out IMAP and SMTP settings for an email address. discover_mail_settings checks and splits
 * the address, then answers a fixed preset for configured Apple, Microsoft and Google domains.
 * Otherwise it runs discover_from_mx on a blocking thread, which asks dig for the domain's MX
 * hosts and matches them against known providers in classify_mx. If none match, it probes the
 * domain's own mail hosts over TCP in corporate_fallback. Every host and domain it compares or
 * suggests comes from a DiscoverySettings, and autodiscover_mail_settings turns the result into
 * JSON.
 */
#include "credentials/discovery.hpp"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <exception>

#include "process/process.hpp"
#include "runtime/runtime.hpp"
#include "text/text.hpp"

namespace pendrel::credentials {
namespace {

// The longest wait for one connect attempt. corporate_fallback can make up to eight attempts (two
// hosts times two ports, for each direction), so a domain with nothing listening can wait about
// 9.6 s, plus the DNS lookups.
constexpr std::chrono::milliseconds kProbeLimit{1200};

constexpr std::string_view kCorporateHelp =
    "Custom corporate mail server detected. Check if your organization requires internal CA "
    "certificates or domain\\username.";

// Incoming port and security are not set here, so they keep MailSettings' own defaults.
// detected_mx holds only the single host passed in.
MailSettings preset_row(const AddressParts& address, std::string provider,
                        std::string provider_name, std::string incoming, std::string outgoing,
                        uint16_t outgoing_port, std::string outgoing_security, std::string username,
                        std::string auth, std::string help, std::string mx_host) {
  MailSettings m;
  m.domain = address.domain;
  m.provider = std::move(provider);
  m.provider_name = std::move(provider_name);
  m.incoming_host = std::move(incoming);
  m.outgoing_host = std::move(outgoing);
  m.outgoing_port = outgoing_port;
  m.outgoing_security = std::move(outgoing_security);
  m.suggested_username = std::move(username);
  m.auth_type = std::move(auth);
  m.help_instructions = std::move(help);
  m.detected_mx = {std::move(mx_host)};
  return m;
}

bool contains(const std::vector<std::string>& list, std::string_view value) {
  for (const auto& item : list)
    if (item == value) return true;
  return false;
}

// A newline is not counted, because parse_dig_mx has already split the output into lines.
bool is_white_space_byte(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Splits on runs of whitespace and never yields an empty token. For example, "10  mx1.host.test."
// gives "10" and "mx1.host.test.".
std::vector<std::string_view> split_tokens(std::string_view line) {
  std::vector<std::string_view> tokens;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_white_space_byte(line[i])) ++i;
    size_t start = i;
    while (i < line.size() && !is_white_space_byte(line[i])) ++i;
    if (i > start) tokens.push_back(line.substr(start, i - start));
  }
  return tokens;
}

}  // namespace

Json MailSettings::to_json() const {
  Json j = Json::object();
  j["domain"] = domain;
  j["provider"] = provider;
  j["provider_name"] = provider_name;
  j["incoming_host"] = incoming_host;
  j["incoming_port"] = incoming_port;
  j["incoming_security"] = incoming_security;
  j["outgoing_host"] = outgoing_host;
  j["outgoing_port"] = outgoing_port;
  j["outgoing_security"] = outgoing_security;
  j["suggested_username"] = suggested_username;
  j["auth_type"] = auth_type;
  j["help_instructions"] = help_instructions;
  j["detected_mx"] = detected_mx;
  return j;
}

// Valid means exactly one '@' with something not blank after it. The domain is trimmed and
// lowercased, while local_part and trimmed keep the case the user typed.
std::expected<AddressParts, std::string> split_address(std::string_view email,
                                                       const DiscoverySettings& settings) {
  std::string_view trimmed = text::trim(email);
  size_t at = trimmed.find('@');
  bool valid = at != std::string_view::npos &&
               trimmed.find('@', at + 1) == std::string_view::npos &&
               !text::is_blank(trimmed.substr(at + 1));
  if (!valid) {
    return std::unexpected("Please provide a valid email address (e.g. " +
                           settings.example_address + ")");
  }
  AddressParts parts;
  parts.trimmed = std::string(trimmed);
  parts.local_part = std::string(trimmed.substr(0, at));
  parts.domain = text::ascii_lower(text::trim(trimmed.substr(at + 1)));
  return parts;
}

// Checked in the order Apple, Microsoft, Google, against the already lowercased domain. Apple
// suggests only the local part as username, while the others suggest the full address.
std::optional<MailSettings> preset_for(const AddressParts& address, const DiscoverySettings& s) {
  const std::string& d = address.domain;
  if (contains(s.apple_domains, d)) {
    return preset_row(
        address, "icloud", "Apple iCloud Mail", s.apple_imap_host, s.apple_smtp_host, 587,
        "STARTTLS", address.local_part, "app_password",
        "Apple requires an app-specific password generated from " + s.apple_security_site + ".",
        s.apple_mx_host);
  }
  if (contains(s.microsoft_domains, d)) {
    return preset_row(address, "office365", "Microsoft 365 / Outlook", s.microsoft_imap_host,
                      s.microsoft_smtp_host, 587, "STARTTLS", address.trimmed, "password",
                      "Use your Microsoft account credentials. If MFA is active, create an App "
                      "Password in your Microsoft security settings.",
                      s.microsoft_imap_host);
  }
  if (d == s.google_gmail_domain || d == s.google_alt_gmail_domain) {
    return preset_row(address, "gmail", "Google Workspace / Gmail", s.google_imap_host,
                      s.google_smtp_host, 465, "SSL/TLS", address.trimmed, "app_password",
                      "Google requires an App Password (16 characters) generated from your "
                      "Google Account security page (" +
                          s.google_app_password_page + ").",
                      s.google_primary_mx_host);
  }
  return std::nullopt;
}

// Allows only ASCII letters, digits, '-' and '.', with no leading '-' or '.', so dig cannot take
// the domain as one of its options.
bool domain_allowed_for_dig(std::string_view domain) {
  if (!domain.empty() && (domain.front() == '-' || domain.front() == '.')) return false;
  for (char c : domain) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// An MX line reads "preference host." and the second token is taken; a line with one token is
// taken whole. Trailing dots are removed, so "10 mx1.host.test." yields "mx1.host.test", and lines
// that end up empty are skipped.
std::vector<std::string> parse_dig_mx(std::string_view output) {
  std::string decoded = text::lossy_utf8(output);
  std::vector<std::string> mx;
  std::string_view rest = decoded;
  while (!rest.empty()) {
    size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    // dig reports its own troubles (";; communications error ...") on standard
    // output even with +short; such a line never names an MX host.
    if (text::trim(line).starts_with(';')) continue;
    auto tokens = split_tokens(line);
    if (tokens.empty()) continue;
    std::string_view host = text::trim(tokens.size() >= 2 ? tokens[1] : tokens[0]);
    while (!host.empty() && host.back() == '.') host.remove_suffix(1);
    if (host.empty()) continue;
    mx.emplace_back(host);
  }
  return mx;
}

// All MX hosts are joined with spaces, lowercased and searched for substrings, so a match on any
// one host is enough. The branches are tried in order and the first match wins. Only the Microsoft
// branch sets the outgoing port and security; the others keep the defaults. No match answers
// nullopt, and the caller falls back to probing.
std::optional<MailSettings> classify_mx(const std::vector<std::string>& mx,
                                        const std::string& domain, const std::string& trimmed,
                                        const DiscoverySettings& s) {
  std::string joined;
  for (size_t i = 0; i < mx.size(); ++i) {
    if (i) joined += ' ';
    joined += mx[i];
  }
  const std::string text = text::ascii_lower(joined);
  auto has = [&](std::string_view needle) { return text.find(needle) != std::string::npos; };

  MailSettings m;
  m.domain = domain;
  m.suggested_username = trimmed;
  m.detected_mx = mx;
  m.auth_type = "password";
  if (has("hostinger")) {
    m.provider = "hostinger";
    m.provider_name = "Hostinger Business Mail";
    m.incoming_host = s.hostinger_imap_host;
    m.outgoing_host = s.hostinger_smtp_host;
    m.help_instructions =
        "Hostinger mailbox detected. Use your full email address and mailbox password.";
  } else if (has(s.google_company_domain) || has(s.google_alt_gmail_domain) ||
             has(s.google_primary_mx_host)) {
    m.provider = "gmail";
    m.provider_name = "Google Workspace (Custom Domain)";
    m.incoming_host = s.google_imap_host;
    m.outgoing_host = s.google_smtp_host;
    m.auth_type = "app_password";
    m.help_instructions = "Google Workspace detected. Use a Google App Password from " +
                          s.google_app_password_page + ".";
  } else if (has(s.microsoft_outlook_domain) || has("office365")) {
    m.provider = "office365";
    m.provider_name = "Microsoft 365 Enterprise";
    m.incoming_host = s.microsoft_imap_host;
    m.outgoing_host = s.microsoft_smtp_host;
    m.outgoing_port = 587;
    m.outgoing_security = "STARTTLS";
    m.help_instructions = "Microsoft 365 detected. Use your corporate credentials or App Password.";
  } else if (has("zoho")) {
    m.provider = "zoho";
    m.provider_name = "Zoho Mail";
    m.incoming_host = s.zoho_imap_host;
    m.outgoing_host = s.zoho_smtp_host;
    m.help_instructions = "Zoho Mail detected. Use your full email address and account password.";
  } else {
    return std::nullopt;
  }
  return m;
}

// For each candidate host, search tries the TLS port and then the STARTTLS port before moving to
// the next host. For incoming mail the order is imap.D:993, imap.D:143, mail.D:993, mail.D:143. If
// none connects, the answer is mail.D on 993 with SSL/TLS.
MailSettings corporate_fallback(const std::string& domain, const std::string& trimmed,
                                std::vector<std::string> mx, const ReachableProbe& reachable) {
  struct Choice {
    std::string host;
    uint16_t port;
    const char* security;
  };
  auto search = [&](std::initializer_list<std::string> candidates, uint16_t tls_port,
                    uint16_t starttls_port, Choice fallback) {
    for (const auto& host : candidates) {
      if (reachable(host, tls_port)) return Choice{host, tls_port, "SSL/TLS"};
      if (reachable(host, starttls_port)) return Choice{host, starttls_port, "STARTTLS"};
    }
    return fallback;
  };
  const std::string mail_host = "mail." + domain;
  Choice in = search({"imap." + domain, mail_host}, 993, 143, {mail_host, 993, "SSL/TLS"});
  Choice out = search({"smtp." + domain, mail_host}, 465, 587, {mail_host, 465, "SSL/TLS"});

  MailSettings m;
  m.domain = domain;
  m.provider = "corporate";
  m.provider_name = "Corporate IMAP/SMTP (" + domain + ")";
  m.incoming_host = in.host;
  m.incoming_port = in.port;
  m.incoming_security = in.security;
  m.outgoing_host = out.host;
  m.outgoing_port = out.port;
  m.outgoing_security = out.security;
  m.suggested_username = trimmed;
  m.auth_type = "password";
  m.help_instructions = std::string(kCorporateHelp);
  m.detected_mx = std::move(mx);
  return m;
}

// Tries only the first address getaddrinfo returns, with a non-blocking connect. Any failure in
// resolving, creating the socket, connecting or waiting answers false.
bool tcp_reachable(const std::string& host, uint16_t port) {
  const std::string name(text::trim(host));
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  // The service is a decimal port string, so AI_NUMERICSERV spares a lookup in the services
  // database.
  if (getaddrinfo(name.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
  if (found == nullptr) return false;

  bool reached = false;
  int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd >= 0) {
    int rc = ::connect(fd, found->ai_addr, found->ai_addrlen);
    if (rc == 0) {
      reached = true;
    } else if (errno == EINPROGRESS) {
      using clock = std::chrono::steady_clock;
      const auto deadline = clock::now() + kProbeLimit;
      pollfd p{fd, POLLOUT, 0};
      for (;;) {
        // Rounded up: poll counts whole milliseconds, and a truncated wait
        // would give up just short of the limit.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock::now());
        if (left.count() <= 0) break;
        int n = ::poll(&p, 1, static_cast<int>(left.count()));
        if (n < 0 && errno == EINTR) continue;
        if (n > 0) {
          int err = 0;
          socklen_t len = sizeof err;
          // A socket also becomes writable after a failed connect, so SO_ERROR decides whether the
          // connection really succeeded.
          reached = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
        }
        break;
      }
    }
    ::close(fd);
  }
  freeaddrinfo(found);
  return reached;
}

// If dig is missing, fails or is never run, mx stays empty. classify_mx then has nothing to match,
// and the TCP probes decide the settings.
MailSettings discover_from_mx(const std::string& domain, const std::string& trimmed,
                              const DiscoverySettings& settings) {
  std::vector<std::string> mx;
  if (domain_allowed_for_dig(domain)) {
    auto run = process::run_process({"dig", "+short", "MX", domain});
    if (run && run->success()) mx = parse_dig_mx(run->stdout_bytes);
  }
  if (auto rule = classify_mx(mx, domain, trimmed, settings)) return *rule;
  return corporate_fallback(domain, trimmed, std::move(mx), tcp_reachable);
}

// settings is held by value in the coroutine frame, so job can capture it by reference across the
// co_await. An exception thrown by the blocking job becomes the error text.
asio::awaitable<std::expected<MailSettings, std::string>> discover_mail_settings(
    std::string email, DiscoverySettings settings) {
  auto address = split_address(email, settings);
  if (!address) co_return std::unexpected(address.error());
  if (auto preset = preset_for(*address, settings)) co_return *preset;
  // Named: g++ 12 destroys a capturing temporary inside a co_await twice.
  auto job = [domain = address->domain, trimmed = address->trimmed, &settings] {
    return discover_from_mx(domain, trimmed, settings);
  };
  try {
    co_return co_await runtime::run_blocking(std::move(job));
  } catch (const std::exception& e) {
    co_return std::unexpected(std::string(e.what()));
  }
}

// A fresh DiscoverySettings is taken for each call and moved into discover_mail_settings.
asio::awaitable<CommandResult> autodiscover_mail_settings(std::string email) {
  auto found = co_await discover_mail_settings(std::move(email), discovery_settings());
  if (!found) co_return std::unexpected(found.error());
  co_return found->to_json();
}

}  // namespace pendrel::credentials
