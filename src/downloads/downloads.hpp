// Files the page hands the user (an exported contact card, for instance) go to the
// user's Downloads folder, created when missing, under the name the page suggests
// made into one plain file name; a file already there is never overwritten: the new
// one gets " (2)", " (3)", ... before its extension, as browsers do.
#pragma once

#include <asio/awaitable.hpp>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "text/json.hpp"

namespace pendrel::downloads {

// The desktop's Downloads folder (the user's special directory), else ~/Downloads.
std::string downloads_dir();

// The path a download named `suggested` gets in `dir`: the plain file name (no folder
// parts, no leading dots, control characters as "_", at most 255 bytes), with " (2)",
// " (3)", ... before the extension while `exists` says the path is taken.
std::string download_destination(const std::string& dir, const std::string& suggested,
                                 const std::function<bool(const std::string&)>& exists);

// Writes `bytes` as a new file in `dir` (created when missing) under the destination
// of `suggested`, never replacing a file, even one made meanwhile by another program.
// Answers the path written, or the OS error text; a file left half written is removed.
std::expected<std::string, std::string> write_new_download(const std::string& dir,
                                                           const std::string& suggested,
                                                           std::string_view bytes);

// The command `save_download`: writes the text into the Downloads folder and answers
// {"file_name": the name it was written under, "path": the whole path}.
// The text must stay alive until the command has answered.
asio::awaitable<CommandResult> save_download(std::string file_name, std::string_view text);

}  // namespace pendrel::downloads
