// Programs put first on PATH for a test's scope: a shell script in place of a
// real program, or a wrapper that records how the program was called.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_home.hpp"

namespace pendrel::testing {

// `name` resolves to a /bin/sh script running `body` while this lives.
class PathStandIn {
 public:
  PathStandIn(const std::string& name, const std::string& body);
  const std::filesystem::path& dir() const { return dir_.path(); }

 private:
  TempDir dir_;
  ScopedEnv path_;
};

// `name` notes the arguments of every call, then hands over to `real_program`.
class ArgvRecorder {
 public:
  ArgvRecorder(const std::string& name, const std::string& real_program);
  // The argument lists of the calls so far, in order; each argument whole, even
  // with spaces, tabs or line breaks in it.
  std::vector<std::vector<std::string>> calls() const;

 private:
  std::string name_;
  PathStandIn stand_in_;
};

}  // namespace pendrel::testing
