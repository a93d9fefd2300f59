// Running outside programs: explicit argument lists (never a shell), piped
// standard streams, the exit status, and the operating system's error text
// when a program cannot be started.
#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pendrel::process {

struct ProcessOutput {
  bool exited = false;  // ended by exit() rather than by a signal
  int exit_code = -1;   // valid when exited
  int signal = 0;       // valid when !exited
  std::string stdout_bytes;
  std::string stderr_bytes;

  bool success() const { return exited && exit_code == 0; }
};

struct RunOptions {
  // Written whole to the child's standard input, which is then closed. Secrets
  // travel this way only.
  std::string stdin_data;
  // Kill the child (SIGKILL) when it runs longer; none by default.
  std::optional<std::chrono::milliseconds> timeout;
  // An open file the child gets as its descriptor 3 (so it can open it as
  // "/dev/fd/3"); -1 for none. It stays open, and the caller's, here.
  int child_fd3 = -1;
};

// Runs argv[0] (looked up in PATH) with all three streams piped; writes the
// input and collects both outputs concurrently so that no pipe can deadlock.
// The error is the OS error text ("{message} (os error {n})") when the
// program cannot be started.
std::expected<ProcessOutput, std::string> run_process(const std::vector<std::string>& argv,
                                                      const RunOptions& options = {});

// A started child with its three pipe ends (-1 when not piped), each owned by
// the caller and close-on-exec.
struct PipedChild {
  int pid = -1;
  int stdin_fd = -1;
  int stdout_fd = -1;
  int stderr_fd = -1;
};

// Starts argv (looked up in PATH) with standard output and error piped, and
// standard input piped when `with_input` (otherwise an empty pipe, already at
// its end). `child_fd3`, when not -1, becomes the child's descriptor 3. The
// error is the OS error text.
std::expected<PipedChild, std::string> spawn_piped(const std::vector<std::string>& argv,
                                                   bool with_input, int child_fd3 = -1);

// Hands `options.stdin_data` to a child started by spawn_piped (its input
// then closed), collects both outputs until they close, kills it once it runs
// past `options.timeout` (counted from this call), and reaps it; the child's
// pipe ends are closed. run_process is spawn_piped followed by this, which
// lets a caller start a program before its input is known. `on_stderr`, when
// given, sees each piece of standard error as it arrives (it is collected all
// the same), for a caller that acts on a child's progress while it runs.
std::expected<ProcessOutput, std::string> finish_piped(
    const PipedChild& child, const RunOptions& options,
    const std::function<void(std::string_view)>& on_stderr = {});

// Waits for the child and answers its raw wait status, or the OS error text
// when waiting failed (a child reaped elsewhere must not pass for status 0).
std::expected<int, std::string> wait_status(int pid);

// Fills exited/exit_code/signal from a raw wait status.
void decode_wait_status(int status, ProcessOutput& out);

// Runs argv with the standard streams inherited and waits for it; answers the
// exit status (or -1 for a signal).
std::expected<int, std::string> run_inherited(const std::vector<std::string>& argv);

// Starts argv with standard input from /dev/null and the outputs inherited,
// without waiting; the child is reaped in the background.
std::expected<void, std::string> spawn_detached(const std::vector<std::string>& argv);

}  // namespace pendrel::process
