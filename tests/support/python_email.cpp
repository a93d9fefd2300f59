#include "support/python_email.hpp"

#include "process/process.hpp"

namespace pendrel::testing {

std::expected<Json, std::string> read_with_python_email(const std::string& message) {
  // Debian's interpreter by its full path: another python3 earlier on PATH
  // would bring another email package.
  process::RunOptions options;
  options.stdin_data = message;
  options.timeout = std::chrono::seconds(30);
  auto out = process::run_process(
      {"/usr/bin/python3", std::string(PENDREL_SOURCE_DIR) + "/tests/support/read_mail.py"},
      options);
  if (!out) return std::unexpected(out.error());
  if (!out->success()) return std::unexpected("python3 failed: " + out->stderr_bytes);
  Json j = Json::parse(out->stdout_bytes, nullptr, false);
  if (j.is_discarded()) return std::unexpected("not JSON: " + out->stdout_bytes);
  return j;
}

}  // namespace pendrel::testing
