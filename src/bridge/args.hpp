// Decoding of a command's argument object, key by key, with the error texts
// the page receives for a call that cannot run.
#pragma once

#include <cstdint>
#include <deque>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/text_arg.hpp"
#include "credentials/secret_store.hpp"

namespace pendrel::bridge {

class Args {
 public:
  // `value` is the parsed argument value (anything that is not an object
  // counts as an object without keys); `bytes_payload` marks a call that
  // carried raw bytes instead of JSON; `texts` are string keys carried apart
  // from `value` (each counts as that key holding that string).
  Args(std::string command, const nlohmann::json* value, bool bytes_payload,
       const std::vector<TextArg>* texts = nullptr);

  template <class T>
  using Result = std::expected<T, std::string>;

  Result<std::string> required_string(const char* key) const;
  // As required_string, without a copy: the text stays where the call holds it.
  Result<std::string_view> required_text(const char* key) const;
  Result<std::optional<std::string>> optional_string(const char* key) const;
  Result<std::vector<std::string>> required_string_array(const char* key) const;
  Result<bool> required_bool(const char* key) const;
  Result<std::optional<bool>> optional_bool(const char* key) const;
  Result<uint16_t> required_port(const char* key) const;
  Result<std::optional<uint64_t>> optional_u64(const char* key) const;
  Result<std::optional<std::vector<uint64_t>>> optional_u64_array(const char* key) const;
  Result<std::optional<credentials::OAuthToken>> optional_oauth_token(const char* key) const;

 private:
  std::string frame(const char* key, const std::string& detail) const;
  // The value under key, nullptr when absent; an error when the call used bytes.
  Result<const nlohmann::json*> lookup(const char* key) const;
  Result<const nlohmann::json*> lookup_required(const char* key) const;
  const TextArg* text(const char* key) const;

  std::string command_;
  const nlohmann::json* value_;
  bool bytes_;
  const std::vector<TextArg>* texts_;
  // A text argument that a decoder needs as JSON (to describe a wrong type)
  // is made into one here, on demand.
  mutable std::deque<nlohmann::json> made_;
};

// The JSON reader's description of a found value ("integer `70000`",
// "string \"x\"", "null", ...), used inside "invalid type"/"invalid value".
std::string describe_json_value(const nlohmann::json& v);

}  // namespace pendrel::bridge
