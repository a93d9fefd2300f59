// Hand-overs to the main loop from other threads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "shell/shell_impl.hpp"

namespace pendrel::shell {
namespace {

// No loop runs here, so nothing holds the default context: a worker could
// take it and run the function itself, which the web view must never see.
TEST(MainLoopHandOver, RunsOnTheLoopThreadOnlyEvenWhenNoLoopHoldsTheContext) {
  const auto loop_thread = std::this_thread::get_id();
  std::atomic<bool> ran{false};
  std::thread::id ran_on;
  std::thread worker([&] {
    post_to_main([&] {
      ran_on = std::this_thread::get_id();
      ran = true;
    });
  });
  worker.join();
  EXPECT_FALSE(ran) << "ran on the posting thread";
  for (int i = 0; i < 100 && !ran; ++i) g_main_context_iteration(nullptr, FALSE);
  ASSERT_TRUE(ran);
  EXPECT_EQ(ran_on, loop_thread);
}

}  // namespace
}  // namespace pendrel::shell
