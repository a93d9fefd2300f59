// Puts the stand-in programs of this folder first on PATH for a test's scope
// and reads back the calls they logged (one JSON object a line).
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_home.hpp"

namespace pendrel::testing {

class StubPrograms {
 public:
  StubPrograms()
      : dir_("pendrel-stub"),
        log_(dir_.path() / "calls.jsonl"),
        path_("PATH", std::string(PENDREL_SOURCE_DIR) + "/tests/support/stub_bin:" +
                          (std::getenv("PATH") ? std::getenv("PATH") : "")),
        log_env_("PENDREL_STUB_LOG", log_.string()) {}

  // The calls logged so far.
  std::vector<nlohmann::json> calls() const {
    std::vector<nlohmann::json> out;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) out.push_back(nlohmann::json::parse(line));
    return out;
  }

  // Waits (at most a few seconds) until n calls have been logged.
  std::vector<nlohmann::json> wait_for_calls(size_t n) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto seen = calls();
    while (seen.size() < n && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      seen = calls();
    }
    return seen;
  }

 private:
  TempDir dir_;
  std::filesystem::path log_;
  ScopedEnv path_;
  ScopedEnv log_env_;
};

}  // namespace pendrel::testing
