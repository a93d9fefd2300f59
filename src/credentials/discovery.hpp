// Suggested IMAP/SMTP settings for an e-mail address: provider presets, DNS MX
// lookup through dig, and port probes of likely corporate hosts.
#pragma once

#include <asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "credentials/settings.hpp"
#include "text/json.hpp"

namespace pendrel::credentials {

struct MailSettings {
  std::string domain;
  std::string provider;
  std::string provider_name;
  std::string incoming_host;
  uint16_t incoming_port = 993;
  std::string incoming_security = "SSL/TLS";
  std::string outgoing_host;
  uint16_t outgoing_port = 465;
  std::string outgoing_security = "SSL/TLS";
  std::string suggested_username;
  std::string auth_type;
  std::string help_instructions;
  std::vector<std::string> detected_mx;

  Json to_json() const;
};

// The address as validation leaves it.
struct AddressParts {
  std::string trimmed;     // the whole address, trimmed
  std::string local_part;  // the text before the "@" exactly as split
  std::string domain;      // after the "@", trimmed, ASCII-lowered
};

// Trims and splits; the error is the text the page shows.
std::expected<AddressParts, std::string> split_address(std::string_view email,
                                                       const DiscoverySettings& settings);

// The built-in preset for an exact domain, without any network access.
std::optional<MailSettings> preset_for(const AddressParts& address,
                                       const DiscoverySettings& settings);

// Whether the domain may be handed to dig: ASCII letters, digits, hyphens and
// dots only, not beginning with a hyphen or a dot.
bool domain_allowed_for_dig(std::string_view domain);

// MX host names from `dig +short MX` output, in dig's order.
std::vector<std::string> parse_dig_mx(std::string_view output);

// The first MX rule whose text occurs in the lowered, space-joined list.
std::optional<MailSettings> classify_mx(const std::vector<std::string>& mx,
                                        const std::string& domain, const std::string& trimmed,
                                        const DiscoverySettings& settings);

using ReachableProbe = std::function<bool(const std::string& host, uint16_t port)>;

// Guesses incoming then outgoing hosts under the domain, probing one after the
// other and keeping the first that answers.
MailSettings corporate_fallback(const std::string& domain, const std::string& trimmed,
                                std::vector<std::string> mx, const ReachableProbe& reachable);

// One TCP reachability check: resolve, then connect to the first address only
// within 1.2 s. Blocks.
bool tcp_reachable(const std::string& host, uint16_t port);

// The MX lookup and, when no rule matches, the corporate fallback. Blocks.
MailSettings discover_from_mx(const std::string& domain, const std::string& trimmed,
                              const DiscoverySettings& settings);

// The command's body: validation, presets, then discover_from_mx on the
// blocking pool.
asio::awaitable<std::expected<MailSettings, std::string>> discover_mail_settings(
    std::string email, DiscoverySettings settings);

asio::awaitable<CommandResult> autodiscover_mail_settings(std::string email);

}  // namespace pendrel::credentials
