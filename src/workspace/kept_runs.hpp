// A save that sends only what changed: the new document is the text the page
// sent, with each NUL byte standing for a run of bytes kept from the file the
// previous save wrote. JSON text never holds a raw NUL (every control
// character is escaped), so the marks cannot be mistaken for content.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pendrel::workspace {

// One piece of the new file: `text` as it came, then (when `kept`) `length`
// bytes of the old file from `offset`.
struct SplicePiece {
  std::string_view text;
  bool kept = false;
  uint64_t offset = 0;
  uint64_t length = 0;
};

// The pieces of `text` with `runs` (offset, length, offset, length, ...) in
// the places of its NUL bytes, one run a mark, each run inside `old_size`
// bytes; an error text when they do not fit.
std::expected<std::vector<SplicePiece>, std::string> splice_pieces(std::string_view text,
                                                                   std::span<const uint64_t> runs,
                                                                   uint64_t old_size);

// Writes the pieces to `out`, each kept run copied from `old_fd` (inside the
// kernel where it can); 0, or the errno of the failure.
int write_spliced(int out, int old_fd, std::span<const SplicePiece> pieces);

}  // namespace pendrel::workspace
