#include "credentials/secrets_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <nlohmann/json.hpp>

#include "bridge/data_dir.hpp"
#include "bridge/data_file.hpp"
#include "text/text.hpp"

namespace pendrel::credentials {
namespace {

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
// FIFO standing at the path cannot hang the caller.
std::optional<std::string> read_regular_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string out;
  char buf[65536];
  for (;;) {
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

}  // namespace

std::filesystem::path secrets_file_path() { return bridge::data_dir() / ".secrets.json"; }

std::optional<SecretsMap> parse_secrets_text(std::string_view text) {
  // The JSON reader would skip a byte-order mark; the file is plain JSON text.
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  // Strict parse: the whole text must be one value (trailing white space only),
  // strings must be valid UTF-8, and a repeated member overwrites the earlier one.
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  SecretsMap map;
  for (auto& [key, value] : j.items()) {
    if (!value.is_string()) return std::nullopt;
    map.emplace(key, value.get<std::string>());
  }
  return map;
}

SecretsMap load_secrets_file(const std::filesystem::path& path) {
  auto text = read_regular_file(path);
  if (!text) return {};
  auto map = parse_secrets_text(*text);
  return map ? std::move(*map) : SecretsMap{};
}

std::string format_secrets_text(const SecretsMap& map) {
  if (map.empty()) return "{}";
  std::string out = "{";
  bool first = true;
  for (const auto& [key, value] : map) {
    if (!first) out += ",";
    first = false;
    out += "\n  ";
    out += json_string(key);
    out += ": ";
    out += json_string(value);
  }
  out += "\n}";
  return out;
}

std::expected<void, std::string> remove_secrets_file_entry(const std::filesystem::path& path,
                                                           const std::string& account_id) {
  std::lock_guard guard(rewrite_lock());
  SecretsMap map = load_secrets_file(path);
  if (map.erase(account_id) == 0) return {};

  return bridge::replace_file(path, format_secrets_text(map), 0600);
}

}  // namespace pendrel::credentials
