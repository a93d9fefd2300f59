#include "workspace/kept_runs.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "bridge/data_file.hpp"

namespace pendrel::workspace {

std::expected<std::vector<SplicePiece>, std::string> splice_pieces(std::string_view text,
                                                                   std::span<const uint64_t> runs,
                                                                   uint64_t old_size) {
  if (runs.size() % 2 != 0)
    return std::unexpected(std::string("The kept runs are not offset and length pairs."));
  std::vector<SplicePiece> pieces;
  pieces.reserve(runs.size() / 2 + 1);
  size_t at = 0;
  for (size_t r = 0; r < runs.size(); r += 2) {
    const size_t mark = text.find('\0', at);
    if (mark == std::string_view::npos)
      return std::unexpected(std::string("The save names more kept runs than it marks."));
    const uint64_t offset = runs[r], length = runs[r + 1];
    if (offset > old_size || length > old_size - offset)
      return std::unexpected(std::string("A kept run lies outside the stored workspace."));
    pieces.push_back({text.substr(at, mark - at), true, offset, length});
    at = mark + 1;
  }
  if (text.find('\0', at) != std::string_view::npos)
    return std::unexpected(std::string("The save marks more kept runs than it names."));
  pieces.push_back({text.substr(at), false, 0, 0});
  return pieces;
}

namespace {

// copy_file_range where the kernel and file system offer it, plain reads and
// writes where they do not.
int copy_run(int out, int old_fd, uint64_t offset, uint64_t length) {
  auto in_at = static_cast<off64_t>(offset);
  while (length > 0) {
    const ssize_t n = ::copy_file_range(old_fd, &in_at, out, nullptr, length, 0);
    if (n > 0) {
      length -= static_cast<uint64_t>(n);
      continue;
    }
    if (n == 0) return EIO;  // the old file ended early: it changed under us
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return errno;
    break;
  }
  char buf[1 << 16];
  while (length > 0) {
    const size_t want = length < sizeof buf ? static_cast<size_t>(length) : sizeof buf;
    const ssize_t n = ::pread(old_fd, buf, want, in_at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    if (int err = bridge::write_all(out, {buf, static_cast<size_t>(n)}); err != 0) return err;
    in_at += n;
    length -= static_cast<uint64_t>(n);
  }
  return 0;
}

}  // namespace

int write_spliced(int out, int old_fd, std::span<const SplicePiece> pieces) {
  for (const auto& piece : pieces) {
    if (int err = bridge::write_all(out, piece.text); err != 0) return err;
    if (!piece.kept) continue;
    if (int err = copy_run(out, old_fd, piece.offset, piece.length); err != 0) return err;
  }
  return 0;
}

}  // namespace pendrel::workspace
