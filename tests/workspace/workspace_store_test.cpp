// The workspace file and the data directory it lives in, through the real
// commands: absent/empty/invalid files, a directory in the way, ordered saves,
// and a process killed in the middle of saving.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

#include "bridge/data_dir.hpp"
#include "bridge/dispatcher.hpp"
#include "runtime/runtime.hpp"
#include "support/temp_home.hpp"
#include "workspace/workspace_store.hpp"

namespace fs = std::filesystem;
using pendrel::CommandResult;
using pendrel::runtime::block_on;
using pendrel::testing::ScopedEnv;
using pendrel::testing::TempDir;
using pendrel::testing::TempHome;
using pendrel::workspace::load_workspace_state;
using pendrel::workspace::save_workspace_state;

namespace {

const char* kSubdir = ".local/share/com.kestlesoft.pendrel";

// When started with PENDREL_SAVE_LOOP set, this executable only saves two
// alternating large documents forever, to be killed by the parent test.
[[maybe_unused]] const bool save_loop_child = [] {
  if (!std::getenv("PENDREL_SAVE_LOOP")) return false;
  const std::string a(3 << 20, 'a'), b(3 << 20, 'b');
  for (unsigned i = 0;; ++i) (void)block_on(save_workspace_state(i % 2 ? b : a));
  return true;
}();

std::vector<std::string> stray_temporaries(const fs::path& dir) {
  return pendrel::testing::entry_names(
      dir, [](const std::string& name) { return name != "workspace.json"; });
}

TEST(DataDir, FollowsHomeAndIsCreatedOnEveryCall) {
  TempDir base;
  {
    ScopedEnv home("HOME", base.path().string());
    EXPECT_EQ(pendrel::bridge::data_dir(), base.path() / kSubdir);
    EXPECT_TRUE(fs::is_directory(base.path() / kSubdir));
    fs::remove_all(base.path() / ".local");
    EXPECT_TRUE(fs::is_directory(pendrel::bridge::data_dir()));
  }
  {
    ScopedEnv home("HOME", base.path().string() + "/");
    EXPECT_EQ(pendrel::bridge::data_dir().string(), base.path().string() + "/" + kSubdir);
  }
  {
    ScopedEnv home("HOME", std::nullopt);
    EXPECT_EQ(pendrel::bridge::data_dir(), fs::path("/tmp") / kSubdir);
  }
  {
    // An empty HOME gives the relative path below the working directory.
    ScopedEnv home("HOME", "");
    auto old = fs::current_path();
    fs::current_path(base.path());
    auto p = pendrel::bridge::data_dir();
    EXPECT_EQ(p, fs::path(kSubdir));
    EXPECT_TRUE(fs::is_directory(base.path() / kSubdir));
    fs::current_path(old);
  }
}

TEST(DataDir, AFileInTheWayShowsInTheCallersOwnOperation) {
  TempHome home;
  pendrel::testing::write_file(home.path() / ".local/share", "not a directory");
  EXPECT_EQ(pendrel::bridge::data_dir(), home.path() / kSubdir);
  auto saved = block_on(save_workspace_state("{}"));
  ASSERT_FALSE(saved);
  EXPECT_NE(saved.error().find("(os error"), std::string::npos) << saved.error();
}

TEST(WorkspaceFile, LoadAnswersNullTextOrError) {
  TempHome home;
  auto first = block_on(load_workspace_state());
  ASSERT_TRUE(first) << first.error();
  EXPECT_TRUE(first->is_null());

  const auto file = home.path() / kSubdir / "workspace.json";
  pendrel::testing::write_file(file, "");
  auto empty = block_on(load_workspace_state());
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, pendrel::Json(""));

  // Not checked as JSON: stored and returned verbatim.
  ASSERT_TRUE(block_on(save_workspace_state("not json \xc3\xa9")));
  EXPECT_EQ(*block_on(load_workspace_state()), pendrel::Json("not json \xc3\xa9"));

  const std::string invalid = "{\"a\":\"\xff\xfe\"}";
  pendrel::testing::write_file(file, invalid);
  auto bad = block_on(load_workspace_state());
  ASSERT_FALSE(bad);
  EXPECT_FALSE(bad.error().empty());
  EXPECT_EQ(pendrel::testing::read_file(file), invalid);
}

TEST(WorkspaceFile, DirectoryAtThePathFailsBothWaysAndStaysUntouched) {
  TempHome home;
  const auto file = home.path() / kSubdir / "workspace.json";
  fs::create_directories(file / "inner");
  auto load = block_on(load_workspace_state());
  ASSERT_FALSE(load);
  EXPECT_NE(load.error().find("(os error 21)"), std::string::npos) << load.error();
  auto save = block_on(save_workspace_state("{\"x\":1}"));
  ASSERT_FALSE(save);
  EXPECT_TRUE(fs::is_directory(file / "inner"));
  EXPECT_TRUE(stray_temporaries(home.path() / kSubdir).empty());
}

TEST(WorkspaceFile, AWriteFailingHalfWayKeepsTheOldFile) {
  TempHome home;
  ASSERT_TRUE(block_on(save_workspace_state("old")));
  // A file-size limit makes the write fail part-way, as a full disk would,
  // and works for root too.
  struct sigaction ignore {}, old_action {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old_action);
  rlimit old_limit{};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  auto r = block_on(save_workspace_state(std::string(100000, 'n')));
  setrlimit(RLIMIT_FSIZE, &old_limit);
  sigaction(SIGXFSZ, &old_action, nullptr);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("(os error 27)"), std::string::npos) << r.error();
  const auto dir = home.path() / kSubdir;
  EXPECT_EQ(*block_on(load_workspace_state()), pendrel::Json("old"));
  EXPECT_TRUE(stray_temporaries(dir).empty());
  ASSERT_TRUE(block_on(save_workspace_state("next")));
  EXPECT_EQ(pendrel::testing::read_file(dir / "workspace.json"), "next");
}

TEST(WorkspaceFile, SavesEndWithTheLastOneReceived) {
  TempHome home;
  constexpr int kSaves = 60;
  std::vector<std::promise<CommandResult>> answers(kSaves);
  std::vector<int> order;
  std::mutex m;
  for (int i = 0; i < kSaves; ++i) {
    pendrel::Json args = {{"stateJson", "{\"n\":" + std::to_string(i) + std::string(i * 1000, ' ') + "}"}};
    pendrel::bridge::BridgeCall c{"save_workspace_state", args.dump(), std::nullopt,
                                  [&, i](CommandResult r) {
                                    {
                                      std::lock_guard lock(m);
                                      order.push_back(i);
                                    }
                                    answers[i].set_value(std::move(r));
                                  }};
    ASSERT_TRUE(pendrel::bridge::dispatch_command(c));
  }
  for (auto& a : answers) ASSERT_TRUE(a.get_future().get());
  for (int i = 0; i < kSaves; ++i) EXPECT_EQ(order[i], i) << "saves ran out of arrival order";
  const auto dir = home.path() / kSubdir;
  auto text = pendrel::testing::read_file(dir / "workspace.json");
  const std::string last = "{\"n\":" + std::to_string(kSaves - 1) + " ";
  EXPECT_EQ(text.substr(0, last.size()), last);
  EXPECT_TRUE(stray_temporaries(dir).empty());
}

TEST(WorkspaceFile, KilledDuringSavesLeavesOneWholeFile) {
  TempHome home;
  ASSERT_TRUE(block_on(save_workspace_state(std::string(3 << 20, 'a'))));
  for (int round = 0; round < 3; ++round) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::setenv("PENDREL_SAVE_LOOP", "1", 1);
      char self[4096];
      ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
      self[n > 0 ? n : 0] = '\0';
      execl(self, self, "--gtest_list_tests", static_cast<char*>(nullptr));
      _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150 + 70 * round));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save loop ended by itself";
    auto text = pendrel::testing::read_file(home.path() / kSubdir / "workspace.json");
    ASSERT_EQ(text.size(), 3u << 20);
    EXPECT_TRUE(text == std::string(3 << 20, 'a') || text == std::string(3 << 20, 'b'));
  }
}

}  // namespace
