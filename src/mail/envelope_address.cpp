#include "mail/envelope_address.hpp"

namespace pendrel::mail {

std::optional<std::string> envelope_address_problem(std::string_view address) {
  if (address.empty()) return "it is empty";
  for (unsigned char c : address) {
    if (c == '<' || c == '>') return std::string("it holds \"") + static_cast<char>(c) + "\"";
    if (c == ' ' || c == '\t') return "it holds white space";
    if (c < 0x20 || c == 0x7F) return "it holds a control character";
    if (c >= 0x80) return "it holds characters beyond ASCII, which the envelope cannot carry";
  }
  const size_t at = address.rfind('@');
  if (at == std::string_view::npos) return "it has no \"@\"";
  if (at > kMaxLocalPart)
    return "its part before \"@\" is longer than " + std::to_string(kMaxLocalPart) + " characters";
  if (address.size() > kMaxEnvelopeAddress)
    return "it is longer than " + std::to_string(kMaxEnvelopeAddress) + " characters";
  return std::nullopt;
}

std::optional<std::string> envelope_refusal(std::string_view written, std::string_view address) {
  auto problem = envelope_address_problem(address);
  if (!problem) return std::nullopt;
  return "The address \"" + std::string(written) + "\" cannot be used to send mail: " + *problem +
         ". Nothing was sent.";
}

}  // namespace pendrel::mail
