// The secret-tool runs that keep account secrets in the desktop secret
// service: an account's password and its sign-in token set, stored apart.
// Secrets travel on standard input only, never in an argument list.
#pragma once

#include <asio/awaitable.hpp>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "process/process.hpp"

namespace pendrel::credentials {

enum class SecretKind { password, token_set };

// Argument lists after the program name, exposed so tests can hold the
// recorded command lines against them.
std::vector<std::string> store_arguments(SecretKind kind, const std::string& account_id);
std::vector<std::string> lookup_arguments(SecretKind kind, const std::string& account_id);
std::vector<std::string> clear_arguments(SecretKind kind, const std::string& account_id);

// The text a failed store or clear answers with: its trimmed error output, or
// a sentence naming the exit status when that output is empty.
std::string refused_text(const process::ProcessOutput& out);

// Stores the bytes unchanged under the kind's attributes, replacing an entry
// with the same attributes. The error is the answer text.
// Every run is awaited without holding a thread: secret-tool may wait a long
// time (a locked keyring's prompt) while other commands go on.
asio::awaitable<std::expected<void, std::string>> store_secret(SecretKind kind,
                                                               std::string account_id,
                                                               std::string secret);

// Removes the kind's entry; succeeds when none was stored.
asio::awaitable<std::expected<void, std::string>> clear_secret(SecretKind kind,
                                                               std::string account_id);

// The raw standard output of a successful lookup, or nullopt on any failure.
asio::awaitable<std::optional<std::string>> lookup_secret(SecretKind kind, std::string account_id);

}  // namespace pendrel::credentials
