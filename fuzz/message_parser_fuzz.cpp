// libFuzzer target over the message parser: any bytes must parse without a
// crash or hang, outputs of UTF-8 input must be UTF-8, the body must be a
// slice of the input, the multipart walk and encoded-word decoding must give
// exactly what the earlier reference versions give, and strict base64 must
// round-trip canonically.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mail/message_parser.hpp"
#include "mail/reference_parser.hpp"
#include "text/base64.hpp"
#include "text/text.hpp"

namespace {

void require(bool ok) {
  if (!ok) __builtin_trap();
}

void parse_all(std::string_view raw, bool utf8_input) {
  auto parsed = pendrel::mail::parse_message_headers(raw);
  require(parsed.body.data() >= raw.data() &&
          parsed.body.data() + parsed.body.size() <= raw.data() + raw.size());
  auto bodies = pendrel::mail::extract_message_bodies(parsed.headers, parsed.body);
  auto reference = pendrel::mail::reference::extract_message_bodies(parsed.headers, parsed.body);
  require(bodies.text == reference.text && bodies.html == reference.html);
  require(pendrel::text::is_valid_utf8(bodies.text) && pendrel::text::is_valid_utf8(bodies.html));
  for (const auto& [name, value] : parsed.headers) {
    require(!name.empty());
    auto decoded = pendrel::mail::decode_encoded_words(value);
    require(decoded == pendrel::mail::reference::decode_encoded_words(value));
    auto address = pendrel::mail::parse_address(value);
    auto list = pendrel::mail::parse_address_list(value);
    if (utf8_input) {
      for (const auto& entry : list)
        require(!entry.address.empty() && pendrel::text::is_valid_utf8(entry.address) &&
                pendrel::text::is_valid_utf8(entry.name));
      require(pendrel::text::is_valid_utf8(decoded));
      require(pendrel::text::is_valid_utf8(address.name) &&
              pendrel::text::is_valid_utf8(address.address));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  parse_all(raw, false);
  const std::string text = pendrel::text::lossy_utf8(raw);
  parse_all(text, true);

  // Strict base64: whatever decodes re-encodes to exactly the input, and any
  // bytes survive a round trip.
  if (auto decoded = pendrel::text::decode_base64(raw)) {
    require(pendrel::text::encode_base64(*decoded) == raw);
  }
  require(pendrel::text::decode_base64(pendrel::text::encode_base64(raw)) == std::string(raw));
  return 0;
}
