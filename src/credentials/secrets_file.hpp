// The legacy secrets file (.secrets.json in the data directory): read strictly,
// and rewritten only to drop an entry, so a stale file entry never shadows a
// secret kept in the desktop secret service.
#pragma once

#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace pendrel::credentials {

// Account id to secret, both exactly as written in the file.
using SecretsMap = std::map<std::string, std::string>;

std::filesystem::path secrets_file_path();

// One JSON object whose member values are all strings, only white space after
// it; a member given twice keeps its last value. Anything else is nullopt.
std::optional<SecretsMap> parse_secrets_text(std::string_view text);

// The file's map; absent, unreadable or malformed counts as empty.
SecretsMap load_secrets_file(const std::filesystem::path& path);

// The rewrite form: one entry per line, indented by two spaces; "{}" when empty.
std::string format_secrets_text(const SecretsMap& map);

// Drops the id's entry by writing the rest to a new owner-only file that is
// moved over the old one. Nothing is written when the file holds no entry for
// the id (also when it is absent or malformed). The error is the operating
// system's error text.
std::expected<void, std::string> remove_secrets_file_entry(const std::filesystem::path& path,
                                                           const std::string& account_id);

}  // namespace pendrel::credentials
