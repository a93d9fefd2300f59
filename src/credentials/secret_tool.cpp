#include "credentials/secret_tool.hpp"

#include "app/identity.hpp"
#include "process/async_process.hpp"
#include "text/text.hpp"

namespace pendrel::credentials {
namespace {

constexpr const char* kProgram = "secret-tool";
constexpr const char* kLabelArgument = "--label=Kestle Pendrel Account Credential";

// The token set carries its own attribute name, so a password lookup (which
// asks for `account`) can never return it.
const char* account_attribute(SecretKind kind) {
  return kind == SecretKind::password ? "account" : "oauth-account";
}

// secret-tool's option parser would read an id that starts with a dash as an
// option: "-h" prints the usage and exits 0, so a store would seem to succeed
// and a lookup would answer the usage text as the secret. "--" ends the
// options; other ids keep the plain argument list.
std::vector<std::string> with_account_id(std::vector<std::string> args,
                                         const std::string& account_id) {
  if (account_id.starts_with('-')) args.push_back("--");
  args.push_back(account_id);
  return args;
}

std::vector<std::string> with_program(std::vector<std::string> args) {
  args.insert(args.begin(), kProgram);
  return args;
}

}  // namespace

std::vector<std::string> store_arguments(SecretKind kind, const std::string& account_id) {
  return with_account_id(
      {"store", kLabelArgument, "service", app::kIdentifier, account_attribute(kind)}, account_id);
}

std::vector<std::string> lookup_arguments(SecretKind kind, const std::string& account_id) {
  return with_account_id({"lookup", "service", app::kIdentifier, account_attribute(kind)},
                         account_id);
}

std::vector<std::string> clear_arguments(SecretKind kind, const std::string& account_id) {
  return with_account_id({"clear", "service", app::kIdentifier, account_attribute(kind)},
                         account_id);
}

std::string refused_text(const process::ProcessOutput& out) {
  std::string err(text::trim(text::lossy_utf8(out.stderr_bytes)));
  if (!err.empty()) return err;
  if (out.exited)
    return "The desktop secret service refused the operation (exit status " +
           std::to_string(out.exit_code) + ").";
  return "The desktop secret service refused the operation (secret-tool ended by signal " +
         std::to_string(out.signal) + ").";
}

namespace {

// Arguments are named, never temporaries of the co_await expression: g++ 12
// destroys those twice.
asio::awaitable<std::expected<process::ProcessOutput, std::string>> run_secret_tool(
    std::vector<std::string> args, std::string input) {
  std::vector<std::string> argv = with_program(std::move(args));
  process::RunOptions options;
  options.stdin_data = std::move(input);
  co_return co_await process::async_run_process(std::move(argv), std::move(options));
}

}  // namespace

asio::awaitable<std::expected<void, std::string>> store_secret(SecretKind kind,
                                                               std::string account_id,
                                                               std::string secret) {
  std::vector<std::string> args = store_arguments(kind, account_id);
  auto out = co_await run_secret_tool(std::move(args), std::move(secret));
  if (!out) co_return std::unexpected(out.error());
  if (!out->success()) co_return std::unexpected(refused_text(*out));
  co_return std::expected<void, std::string>{};
}

asio::awaitable<std::expected<void, std::string>> clear_secret(SecretKind kind,
                                                               std::string account_id) {
  std::vector<std::string> args = clear_arguments(kind, account_id);
  std::string no_input;
  auto out = co_await run_secret_tool(std::move(args), std::move(no_input));
  if (!out) co_return std::unexpected(out.error());
  if (out->success()) co_return std::expected<void, std::string>{};
  // secret-tool reports clearing a missing entry as a silent exit 1. Tell that
  // apart from a real refusal by asking whether anything is stored: a lookup
  // that also ends with a silent exit 1 means there was nothing to clear.
  if (out->exited && out->exit_code == 1 && text::is_blank(text::lossy_utf8(out->stderr_bytes))) {
    std::vector<std::string> lookup = lookup_arguments(kind, account_id);
    std::string none;
    auto probe = co_await run_secret_tool(std::move(lookup), std::move(none));
    if (probe && probe->exited && probe->exit_code == 1 && probe->stdout_bytes.empty() &&
        text::is_blank(text::lossy_utf8(probe->stderr_bytes)))
      co_return std::expected<void, std::string>{};
  }
  co_return std::unexpected(refused_text(*out));
}

asio::awaitable<std::optional<std::string>> lookup_secret(SecretKind kind, std::string account_id) {
  std::vector<std::string> args = lookup_arguments(kind, account_id);
  std::string no_input;
  auto out = co_await run_secret_tool(std::move(args), std::move(no_input));
  if (!out || !out->success()) co_return std::nullopt;
  co_return std::move(out->stdout_bytes);
}

}  // namespace pendrel::credentials
