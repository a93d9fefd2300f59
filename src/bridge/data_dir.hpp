// The per-user data directory: $HOME/.local/share/com.kestlesoft.pendrel
// (/tmp as the base when HOME is unset), created on every call, owner-only
// (0700).
#pragma once

#include <filesystem>

namespace pendrel::bridge {

// Never fails: a directory that cannot be created shows in the caller's own
// file operation on the returned path.
std::filesystem::path data_dir();

}  // namespace pendrel::bridge
