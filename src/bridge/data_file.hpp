// Replacing a file of the data directory whole: written to a new temporary
// file beside it, flushed, then renamed over it, so a reader or a crash only
// ever sees the complete old or the complete new content.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pendrel::bridge {

// `exact_mode` fixes the new file's mode regardless of the umask (0600 for
// files holding secrets); without it the file is created 0666 before the
// umask like any plainly created file. On failure the temporary file is
// removed, the target is untouched, and the answer is the OS error text.
std::expected<void, std::string> replace_file(const std::filesystem::path& target,
                                              std::string_view bytes,
                                              std::optional<mode_t> exact_mode = std::nullopt);

}  // namespace pendrel::bridge
