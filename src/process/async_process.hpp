// Running an outside program from a coroutine without holding a thread while
// it runs: its pipes and its exit are awaited on the runtime's event loop, so
// a child that waits (a secret-tool at a locked keyring's prompt) never stalls
// the other commands.
#pragma once

#include <asio/awaitable.hpp>
#include <expected>
#include <string>
#include <vector>

#include "process/process.hpp"

namespace pendrel::process {

// The same contract as run_process (input written whole then closed, both
// outputs collected, the optional timeout kills the child, the OS error text
// when it cannot be started or waited for), awaited on the caller's executor.
// No default for `options`: g++ 12 destroys a coroutine's defaulted argument
// twice. Callers name their arguments before the co_await for the same reason.
asio::awaitable<std::expected<ProcessOutput, std::string>> async_run_process(
    std::vector<std::string> argv, RunOptions options);

}  // namespace pendrel::process
