// Replacing a file of the data directory whole: written to a new temporary
// file beside it, flushed, then renamed over it, so a reader or a crash only
// ever sees the complete old or the complete new content.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace pendrel::bridge {

// The file a path names once every symbolic link at its end is followed (a
// relative link is read from the link's own directory). A dangling link
// answers its missing target; a loop answers the OS error text.
std::expected<std::filesystem::path, std::string> follow_links(const std::filesystem::path& path);

// What replace_file does with a symbolic link at the target's name.
enum class Links {
  follow,   // the link stays a link and its target gets the new content
  replace,  // the new file takes the link's place; its target is untouched
};

// Replaces the file `target` names (through its links, unless told to
// replace them) with a new file of mode `mode`, exactly, whatever the umask.
// The temporary file lies in the real file's directory. On failure the
// temporary file is removed, the target is untouched, and the answer is the
// OS error text.
std::expected<void, std::string> replace_file(const std::filesystem::path& target,
                                              std::string_view bytes, mode_t mode,
                                              Links links = Links::follow);

// As replace_file, with the new content written by `write` into the
// temporary file's descriptor (it answers 0, or the errno of its failure).
// Answers the written file's status, taken after it was flushed: the file
// that now stands at the target, until something else replaces it.
std::expected<struct stat, std::string> replace_file_with(const std::filesystem::path& target,
                                                          const std::function<int(int fd)>& write,
                                                          mode_t mode, Links links = Links::follow);

// Writes all of `bytes` to `fd`; 0, or the errno of the failure.
int write_all(int fd, std::string_view bytes);

// Removes the temporary files of replace_file for `target` (followed through
// its links) that a process which no longer runs left behind, killed in the
// middle of a save. Those of live processes, ours included, stay.
void remove_stale_temporaries(const std::filesystem::path& target);

}  // namespace pendrel::bridge
