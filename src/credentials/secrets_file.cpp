#include "credentials/secrets_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>

#include "bridge/data_dir.hpp"
#include "bridge/data_file.hpp"
#include "text/text.hpp"

namespace pendrel::credentials {
namespace {

// Far above any real file (a few accounts' passwords), far below what would
// make each lookup's read of the whole file slow.
constexpr uint64_t kMaxSecretsFileBytes = 1 << 20;

// Rewrites are read-modify-write; two at once could each drop a different
// entry and the later rename would bring the other one back.
std::mutex& rewrite_lock() {
  static std::mutex m;
  return m;
}

std::string json_string(const std::string& s) {
  return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Whole content of a regular file, or nullopt. Opened non-blocking so that a
// FIFO standing at the path cannot hang the caller, and never through a
// symbolic link: secrets are read from the data directory's own file only.
// A file above the size bound is not read (every lookup reads it whole).
std::optional<std::string> read_regular_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<uint64_t>(st.st_size) > kMaxSecretsFileBytes) {
    ::close(fd);
    return std::nullopt;
  }
  std::string out;
  char buf[65536];
  for (;;) {
    if (out.size() > kMaxSecretsFileBytes) {
      ::close(fd);
      return std::nullopt;  // grew while being read
    }
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

// The file's one JSON object, or nullopt.
std::optional<nlohmann::json> parse_secrets_object(std::string_view text) {
  // The JSON reader would skip a byte-order mark; the file is plain JSON text.
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  // Strict parse: the whole text must be one value (trailing white space only),
  // strings must be valid UTF-8, and a repeated member overwrites the earlier one.
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  return j;
}

// The rewrite form of any members: strings as JSON strings, anything else
// (an entry no lookup uses, kept as it was) as compact JSON.
std::string format_members(const nlohmann::json& object) {
  if (object.empty()) return "{}";
  std::string out = "{";
  bool first = true;
  for (const auto& [key, value] : object.items()) {
    if (!first) out += ",";
    first = false;
    out += "\n  ";
    out += json_string(key);
    out += ": ";
    out += value.is_string() ? json_string(value.get<std::string>())
                             : value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  out += "\n}";
  return out;
}

}  // namespace

std::filesystem::path secrets_file_path() { return bridge::data_dir() / ".secrets.json"; }

std::optional<SecretsMap> parse_secrets_text(std::string_view text) {
  auto j = parse_secrets_object(text);
  if (!j) return std::nullopt;
  SecretsMap map;
  // A member that is not a string holds no secret; it hides no other one.
  for (auto& [key, value] : j->items())
    if (value.is_string()) map.emplace(key, value.get<std::string>());
  return map;
}

SecretsMap load_secrets_file(const std::filesystem::path& path) {
  auto text = read_regular_file(path);
  if (!text) return {};
  auto map = parse_secrets_text(*text);
  return map ? std::move(*map) : SecretsMap{};
}

std::string format_secrets_text(const SecretsMap& map) {
  nlohmann::json object = nlohmann::json::object();
  for (const auto& [key, value] : map) object[key] = value;
  return format_members(object);
}

std::expected<void, std::string> remove_secrets_file_entry(const std::filesystem::path& path,
                                                           const std::string& account_id) {
  std::lock_guard guard(rewrite_lock());
  auto text = read_regular_file(path);
  if (!text) return {};
  auto object = parse_secrets_object(*text);
  if (!object) return {};
  auto it = object->find(account_id);
  if (it == object->end() || !it->is_string()) return {};
  object->erase(it);
  // Written to the data directory's own name: a link put there is replaced,
  // never written through.
  return bridge::replace_file(path, format_members(*object), 0600, bridge::Links::replace);
}

}  // namespace pendrel::credentials
