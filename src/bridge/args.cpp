#include "bridge/args.hpp"


namespace pendrel::bridge {

using nlohmann::json;

std::string describe_json_value(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_integer: return "integer `" + std::to_string(v.get<int64_t>()) + "`";
    case json::value_t::number_unsigned: return "integer `" + std::to_string(v.get<uint64_t>()) + "`";
    case json::value_t::number_float: {
      std::string f = json(v.get<double>()).dump();
      return "floating point `" + f + "`";
    }
    case json::value_t::string: return "string " + json(v.get<std::string>()).dump();
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    default: return "value";
  }
}

namespace {
std::string invalid_type(const json& v, const char* expected) {
  return "invalid type: " + describe_json_value(v) + ", expected " + expected;
}
std::string invalid_value(const json& v, const char* expected) {
  return "invalid value: " + describe_json_value(v) + ", expected " + expected;
}

// Unsigned whole number within [0, max]: negative or too large is an
// "invalid value"; a fraction, or not a number, an "invalid type".
std::expected<uint64_t, std::string> as_unsigned(const json& v, uint64_t max, const char* expected) {
  if (v.is_number_unsigned()) {
    uint64_t n = v.get<uint64_t>();
    if (n > max) return std::unexpected(invalid_value(v, expected));
    return n;
  }
  if (v.is_number_integer()) {
    int64_t n = v.get<int64_t>();
    if (n < 0 || static_cast<uint64_t>(n) > max) return std::unexpected(invalid_value(v, expected));
    return static_cast<uint64_t>(n);
  }
  return std::unexpected(invalid_type(v, expected));
}
}  // namespace

Args::Args(std::string command, const json* value, bool bytes_payload,
           const std::vector<TextArg>* texts)
    : command_(std::move(command)),
      value_(value && value->is_object() ? value : nullptr),
      bytes_(bytes_payload),
      texts_(texts) {}

const TextArg* Args::text(const char* key) const {
  if (!texts_ || bytes_) return nullptr;
  for (const auto& t : *texts_)
    if (t.name == key) return &t;
  return nullptr;
}

std::string Args::frame(const char* key, const std::string& detail) const {
  return std::string("invalid args `") + key + "` for command `" + command_ + "`: " + detail;
}

Args::Result<const json*> Args::lookup(const char* key) const {
  if (bytes_)
    return std::unexpected(frame(
        key, "command " + command_ + " expected a value for key " + key +
                 " but the IPC call used a bytes payload"));
  if (const TextArg* t = text(key)) return &made_.emplace_back(std::string(t->view()));
  if (!value_) return nullptr;
  auto it = value_->find(key);
  if (it == value_->end()) return nullptr;
  return &*it;
}

Args::Result<const json*> Args::lookup_required(const char* key) const {
  auto v = lookup(key);
  if (!v) return v;
  if (!*v) return std::unexpected(frame(key, "command " + command_ + " missing required key " + key));
  return v;
}

Args::Result<std::string_view> Args::required_text(const char* key) const {
  if (const TextArg* t = text(key)) return t->view();
  auto v = lookup_required(key);
  if (!v) return std::unexpected(v.error());
  if (!(*v)->is_string()) return std::unexpected(frame(key, invalid_type(**v, "a string")));
  return std::string_view((*v)->get_ref<const std::string&>());
}

Args::Result<std::string> Args::required_string(const char* key) const {
  if (const TextArg* t = text(key)) return std::string(t->view());
  auto v = lookup_required(key);
  if (!v) return std::unexpected(v.error());
  if (!(*v)->is_string()) return std::unexpected(frame(key, invalid_type(**v, "a string")));
  return (*v)->get<std::string>();
}

Args::Result<std::optional<std::string>> Args::optional_string(const char* key) const {
  if (const TextArg* t = text(key)) return std::optional<std::string>(std::string(t->view()));
  auto v = lookup(key);
  if (!v) return std::unexpected(v.error());
  if (!*v || (*v)->is_null()) return std::optional<std::string>{};
  if (!(*v)->is_string()) return std::unexpected(frame(key, invalid_type(**v, "a string")));
  return std::optional<std::string>((*v)->get<std::string>());
}

Args::Result<std::vector<std::string>> Args::required_string_array(const char* key) const {
  auto v = lookup_required(key);
  if (!v) return std::unexpected(v.error());
  if (!(*v)->is_array()) return std::unexpected(frame(key, invalid_type(**v, "a sequence")));
  std::vector<std::string> out;
  out.reserve((*v)->size());
  for (const auto& e : **v) {
    if (!e.is_string()) return std::unexpected(frame(key, invalid_type(e, "a string")));
    out.push_back(e.get<std::string>());
  }
  return out;
}

Args::Result<bool> Args::required_bool(const char* key) const {
  auto v = lookup_required(key);
  if (!v) return std::unexpected(v.error());
  if (!(*v)->is_boolean()) return std::unexpected(frame(key, invalid_type(**v, "a boolean")));
  return (*v)->get<bool>();
}

Args::Result<std::optional<bool>> Args::optional_bool(const char* key) const {
  auto v = lookup(key);
  if (!v) return std::unexpected(v.error());
  if (!*v || (*v)->is_null()) return std::optional<bool>{};
  if (!(*v)->is_boolean()) return std::unexpected(frame(key, invalid_type(**v, "a boolean")));
  return std::optional<bool>((*v)->get<bool>());
}

Args::Result<uint16_t> Args::required_port(const char* key) const {
  auto v = lookup_required(key);
  if (!v) return std::unexpected(v.error());
  auto n = as_unsigned(**v, 65535, "u16");
  if (!n) return std::unexpected(frame(key, n.error()));
  return static_cast<uint16_t>(*n);
}

Args::Result<std::optional<uint64_t>> Args::optional_u64(const char* key) const {
  auto v = lookup(key);
  if (!v) return std::unexpected(v.error());
  if (!*v || (*v)->is_null()) return std::optional<uint64_t>{};
  auto n = as_unsigned(**v, UINT64_MAX, "u64");
  if (!n) return std::unexpected(frame(key, n.error()));
  return std::optional<uint64_t>(*n);
}

Args::Result<std::optional<std::vector<uint64_t>>> Args::optional_u64_array(const char* key) const {
  auto v = lookup(key);
  if (!v) return std::unexpected(v.error());
  if (!*v || (*v)->is_null()) return std::optional<std::vector<uint64_t>>{};
  if (!(*v)->is_array()) return std::unexpected(frame(key, invalid_type(**v, "a sequence")));
  std::vector<uint64_t> out;
  out.reserve((*v)->size());
  for (const auto& e : **v) {
    auto n = as_unsigned(e, UINT64_MAX, "u64");
    if (!n) return std::unexpected(frame(key, n.error()));
    out.push_back(*n);
  }
  return std::optional<std::vector<uint64_t>>(std::move(out));
}

Args::Result<std::optional<credentials::OAuthToken>> Args::optional_oauth_token(const char* key) const {
  auto v = lookup(key);
  if (!v) return std::unexpected(v.error());
  if (!*v || (*v)->is_null()) return std::optional<credentials::OAuthToken>{};
  const json& o = **v;
  if (!o.is_object()) return std::unexpected(frame(key, invalid_type(o, "struct OAuthToken")));
  credentials::OAuthToken t;
  auto access = o.find("accessToken");
  if (access == o.end()) return std::unexpected(frame(key, "missing field `accessToken`"));
  if (!access->is_string()) return std::unexpected(frame(key, invalid_type(*access, "a string")));
  t.access_token = access->get<std::string>();
  auto opt = [&](const char* member, std::optional<std::string>& out) -> std::optional<std::string> {
    auto it = o.find(member);
    if (it == o.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) return frame(key, invalid_type(*it, "a string"));
    out = it->get<std::string>();
    return std::nullopt;
  };
  if (auto e = opt("refreshToken", t.refresh_token)) return std::unexpected(*e);
  if (auto e = opt("clientId", t.client_id)) return std::unexpected(*e);
  if (auto e = opt("clientSecret", t.client_secret)) return std::unexpected(*e);
  return std::optional<credentials::OAuthToken>(std::move(t));
}

}  // namespace pendrel::bridge
