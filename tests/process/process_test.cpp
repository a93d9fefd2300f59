// The child-program runner: large streams in both directions without
// deadlock, exit status, the OS error text for a program that is missing, and
// error output handed over while the child runs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <sstream>
#include <string_view>

#include "process/process.hpp"

using pendrel::process::run_process;

TEST(RunProcess, PipesLargeInputAndBothOutputsWithoutDeadlock) {
  std::string input(8 << 20, 'x');
  // tee copies everything to both outputs: both pipes fill up
  // long before the input is written whole.
  auto r = run_process({"sh", "-c", "tee /dev/stderr; exit 3"}, {input, {}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->exited);
  EXPECT_EQ(r->exit_code, 3);
  EXPECT_EQ(r->stdout_bytes.size(), input.size());
  EXPECT_EQ(r->stderr_bytes.size(), input.size());
}

TEST(RunProcess, ChildThatIgnoresItsInputDoesNotKillUs) {
  auto r = run_process({"true"}, {std::string(4 << 20, 'y'), {}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->success());
}

TEST(RunProcess, MissingProgramAnswersTheOsErrorText) {
  auto r = run_process({"pendrel-no-such-program"});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "No such file or directory (os error 2)");
}

TEST(RunProcess, TimeoutKillsTheChild) {
  auto r = run_process({"sleep", "30"}, {"", std::chrono::milliseconds(200)});
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->exited);
  EXPECT_EQ(r->signal, 9);
}

TEST(RunProcess, ChildInheritsNoDescriptorBeyondItsThreeStreams) {
  // A descriptor opened without close-on-exec, as some libraries do.
  int fd = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(fd, 3);
  auto r = run_process({"sh", "-c", "ls /proc/self/fd"});
  ::close(fd);
  ASSERT_TRUE(r) << r.error();
  // ls itself opens one descriptor for the listing; nothing else above 2.
  int above_two = 0;
  std::istringstream lines(r->stdout_bytes);
  for (std::string line; std::getline(lines, line);)
    if (std::stoi(line) > 2) ++above_two;
  EXPECT_LE(above_two, 1) << r->stdout_bytes;
}

// A caller that follows a child's error output sees each piece while the
// child still runs: this child goes on only once the caller has acted on its
// first line (it gives up after ten seconds).
TEST(FinishPiped, HandsOverErrorOutputWhileTheChildRuns) {
  const std::string flag = "/tmp/pendrel-piped-" + std::to_string(::getpid());
  ::unlink(flag.c_str());
  auto child = pendrel::process::spawn_piped(
      {"sh", "-c",
       "printf 'ready\\n' >&2; i=0\n"
       "while [ ! -e \"$0\" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done\n"
       "[ -e \"$0\" ] && printf 'seen\\n' >&2; printf out",
       flag},
      false);
  ASSERT_TRUE(child) << child.error();
  std::string pieces;
  auto r = pendrel::process::finish_piped(*child, {}, [&](std::string_view piece) {
    pieces += piece;
    if (pieces.starts_with("ready\n")) ::close(::open(flag.c_str(), O_CREAT | O_WRONLY, 0600));
  });
  ::unlink(flag.c_str());
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->success());
  EXPECT_EQ(r->stderr_bytes, "ready\nseen\n");
  EXPECT_EQ(pieces, r->stderr_bytes);
  EXPECT_EQ(r->stdout_bytes, "out");
}
