// Decoding of a command's argument object, key by key, with the error texts
// the page receives for a call that cannot run.
#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "credentials/secret_store.hpp"

namespace pendrel::bridge {

class Args {
 public:
  // `value` is the parsed argument value (anything that is not an object
  // counts as an object without keys); `bytes_payload` marks a call that
  // carried raw bytes instead of JSON.
  Args(std::string command, const nlohmann::json* value, bool bytes_payload);

  template <class T>
  using Result = std::expected<T, std::string>;

  Result<std::string> required_string(const char* key) const;
  Result<std::optional<std::string>> optional_string(const char* key) const;
  Result<std::vector<std::string>> required_string_array(const char* key) const;
  Result<bool> required_bool(const char* key) const;
  Result<std::optional<bool>> optional_bool(const char* key) const;
  Result<uint16_t> required_port(const char* key) const;
  Result<std::optional<uint64_t>> optional_u64(const char* key) const;
  Result<std::optional<credentials::OAuthToken>> optional_oauth_token(const char* key) const;

 private:
  std::string frame(const char* key, const std::string& detail) const;
  // The value under key, nullptr when absent; an error when the call used bytes.
  Result<const nlohmann::json*> lookup(const char* key) const;
  Result<const nlohmann::json*> lookup_required(const char* key) const;

  std::string command_;
  const nlohmann::json* value_;
  bool bytes_;
};

// The JSON reader's description of a found value ("integer `70000`",
// "string \"x\"", "null", ...), used inside "invalid type"/"invalid value".
std::string describe_json_value(const nlohmann::json& v);

}  // namespace pendrel::bridge
