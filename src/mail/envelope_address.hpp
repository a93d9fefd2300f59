// The rule an address must meet before it stands in the SMTP envelope (MAIL
// FROM, RCPT TO): curl writes it between "<" and ">" as it is, so an address
// that closes the bracket itself could add parameters of its own to the
// command (NOTIFY=, ORCPT=, ...), and a quick reply takes the sender's address
// from mail anyone could have written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pendrel::mail {

// The longest local part and the longest whole address the envelope takes.
inline constexpr size_t kMaxLocalPart = 64;
inline constexpr size_t kMaxEnvelopeAddress = 254;

// Why `address` (bare, without a display name) cannot be used, as a clause
// ("it holds \">\""), or none when it can. Refused: "<", ">", white space,
// control characters, no "@", a local part over 64 octets, a whole over 254,
// and anything beyond ASCII (the client does not offer SMTPUTF8).
std::optional<std::string> envelope_address_problem(std::string_view address);

// The error a send answers for an entry whose bare address breaks the rule,
// naming the entry as the page wrote it; none when the address is usable.
std::optional<std::string> envelope_refusal(std::string_view written, std::string_view address);

}  // namespace pendrel::mail
