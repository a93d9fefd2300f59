// Temporary directories and environment overrides for tests that touch the
// data directory, HOME or PATH.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pendrel::testing {

// A fresh directory below TMPDIR (or /tmp), removed with everything in it.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "pendrel-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Sets (or unsets, with nullopt) an environment variable for the scope.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// The session bus pointed at a socket that does not exist, so a keyring lookup
// fails at once instead of waiting for a secret service.
class NoSessionBus {
 public:
  NoSessionBus() : env_("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/pendrel-bus") {}

 private:
  ScopedEnv env_;
};

// HOME pointed at a fresh temporary directory for the scope.
class TempHome {
 public:
  TempHome() : dir_("pendrel-home"), env_("HOME", dir_.path().string()) {}
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  TempDir dir_;
  ScopedEnv env_;
};

// Writes a file (creating parent directories) and optionally sets its mode.
void write_file(const std::filesystem::path& p, const std::string& content, int mode = -1);
std::string read_file(const std::filesystem::path& p);

// The names of the entries directly in `dir` for which `counts` holds, sorted: what
// an operation left behind beside the files it was meant to leave.
std::vector<std::string> entry_names(const std::filesystem::path& dir,
                                     const std::function<bool(const std::string&)>& counts);

}  // namespace pendrel::testing
