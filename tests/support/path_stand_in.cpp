#include "support/path_stand_in.hpp"

#include <cstdlib>

namespace pendrel::testing {

namespace {

std::string path_with_first(const std::filesystem::path& dir) {
  const char* old = std::getenv("PATH");
  return dir.string() + ":" + (old && *old ? old : "/usr/bin:/bin");
}

// Single-quoted for /bin/sh, whatever the text holds.
std::string sh_quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

PathStandIn::PathStandIn(const std::string& name, const std::string& body)
    : dir_("pendrel-bin"), path_("PATH", path_with_first(dir_.path())) {
  write_file(dir_.path() / name, "#!/bin/sh\n" + body, 0755);
}

// Each call is logged as its argument count on a line, then every argument ended
// by a NUL, in one printf so that calls running side by side do not interleave.
ArgvRecorder::ArgvRecorder(const std::string& name, const std::string& real_program)
    : name_(name),
      stand_in_(name,
                "fmt='%s\\n'\n"
                "for a in \"$@\"; do fmt=\"$fmt%s\\\\0\"; done\n"
                "printf \"$fmt\" \"$#\" \"$@\" >> \"$0.argv\"\n"
                "exec " +
                    sh_quoted(real_program) + " \"$@\"\n") {}

std::vector<std::vector<std::string>> ArgvRecorder::calls() const {
  const std::string log = read_file(stand_in_.dir() / (name_ + ".argv"));
  std::vector<std::vector<std::string>> out;
  size_t pos = 0;
  while (pos < log.size()) {
    const size_t eol = log.find('\n', pos);
    if (eol == std::string::npos) break;
    const unsigned long count = std::stoul(log.substr(pos, eol - pos));
    pos = eol + 1;
    std::vector<std::string> args;
    for (unsigned long i = 0; i < count && pos <= log.size(); ++i) {
      size_t end = log.find('\0', pos);
      if (end == std::string::npos) end = log.size();
      args.push_back(log.substr(pos, end - pos));
      pos = end + 1;
    }
    out.push_back(std::move(args));
  }
  return out;
}

}  // namespace pendrel::testing
