// The workspace file and the data directory it lives in, through the real
// commands: absent/empty/invalid files, a directory in the way, ordered saves,
// and a process killed in the middle of saving.
#include "workspace/workspace_store.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

#include "bridge/data_dir.hpp"
#include "bridge/dispatcher.hpp"
#include "runtime/runtime.hpp"
#include "support/netns.hpp"
#include "support/temp_home.hpp"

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
  struct sigaction ignore {
  }, old_action{};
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

TEST(WorkspaceFile, AFullDiskAnswersItsErrorAndKeepsTheOldFile) {
  // A HOME of its own on a small tmpfs, in a mount namespace of its own.
  PENDREL_RUN_IN_PRIVATE_NETNS();
  TempDir base("pendrel-tmpfs");
  ASSERT_EQ(::mount("tmpfs", base.path().c_str(), "tmpfs", 0, "size=256k"), 0) << errno;
  {
    ScopedEnv home("HOME", base.path().string());
    const auto dir = pendrel::bridge::data_dir();
    ASSERT_TRUE(block_on(save_workspace_state("{\"kept\":true}")));
    auto full = block_on(save_workspace_state(std::string(1 << 20, 'x')));
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error(), "No space left on device (os error 28)");
    EXPECT_EQ(*block_on(load_workspace_state()), pendrel::Json("{\"kept\":true}"));
    EXPECT_EQ(stray_temporaries(dir), std::vector<std::string>{});
    // Once there is room again, the next save stores the whole document.
    ASSERT_TRUE(block_on(save_workspace_state("{\"next\":1}")));
    EXPECT_EQ(pendrel::testing::read_file(dir / "workspace.json"), "{\"next\":1}");
  }
  ::umount(base.path().c_str());
}

// A quit waits while saves are in flight: each counts from its dispatch until
// its answer has gone, and none is left counted afterwards.
TEST(WorkspaceFile, SavesCountAsInFlightUntilAnswered) {
  TempHome home;
  constexpr int kSaves = 5;
  std::vector<std::promise<size_t>> seen(kSaves);
  for (int i = 0; i < kSaves; ++i) {
    pendrel::Json args = {{"stateJson", "{\"n\":" + std::to_string(i) + "}"}};
    pendrel::bridge::BridgeCall c{"save_workspace_state", args.dump(), std::nullopt,
                                  [&, i](CommandResult) {
                                    seen[i].set_value(pendrel::bridge::saves_in_flight());
                                  },
                                  {}};
    ASSERT_TRUE(pendrel::bridge::dispatch_command(c));
  }
  for (auto& s : seen) EXPECT_GE(s.get_future().get(), 1u);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (pendrel::bridge::saves_in_flight() != 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(pendrel::bridge::saves_in_flight(), 0u);
}

TEST(WorkspaceFile, SavesEndWithTheLastOneReceived) {
  TempHome home;
  constexpr int kSaves = 60;
  std::vector<std::promise<CommandResult>> answers(kSaves);
  std::vector<int> order;
  std::mutex m;
  for (int i = 0; i < kSaves; ++i) {
    pendrel::Json args = {
        {"stateJson", "{\"n\":" + std::to_string(i) + std::string(i * 1000, ' ') + "}"}};
    pendrel::bridge::BridgeCall c{"save_workspace_state",
                                  args.dump(),
                                  std::nullopt,
                                  [&, i](CommandResult r) {
                                    {
                                      std::lock_guard lock(m);
                                      order.push_back(i);
                                    }
                                    answers[i].set_value(std::move(r));
                                  },
                                  {}};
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
  // The next start clears what the killed saves left behind.
  ASSERT_TRUE(block_on(load_workspace_state()));
  EXPECT_EQ(stray_temporaries(home.path() / kSubdir), std::vector<std::string>{});
}

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

// A process that has ended, so its pid names no running process.
pid_t ended_pid() {
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

TEST(WorkspaceFile, FileAndDirectoryAreTheOwnersAlone) {
  TempHome home;
  const mode_t old_mask = ::umask(0);  // nothing taken away by the mask
  const auto dir = home.path() / kSubdir;
  ASSERT_TRUE(block_on(save_workspace_state("{}")));
  EXPECT_EQ(mode_of(dir), 0700u);
  EXPECT_EQ(mode_of(dir / "workspace.json"), 0600u);
  // The parents are shared with other programs and keep the usual modes.
  EXPECT_EQ(mode_of(home.path() / ".local/share"), 0777u);

  // Left open by an earlier version: tightened at the next use.
  fs::permissions(dir, fs::perms(0755));
  fs::permissions(dir / "workspace.json", fs::perms(0644));
  ASSERT_TRUE(block_on(load_workspace_state()));
  EXPECT_EQ(mode_of(dir), 0700u);
  ASSERT_TRUE(block_on(save_workspace_state("{\"n\":1}")));
  EXPECT_EQ(mode_of(dir / "workspace.json"), 0600u);
  ::umask(old_mask);
}

TEST(WorkspaceFile, ALinkedFileIsReplacedWhereItLives) {
  struct Case {
    std::string name;
    bool relative;
  };
  for (const Case& c : {Case{"absolute link", false}, Case{"relative link", true}}) {
    TempHome home;
    const auto dir = pendrel::bridge::data_dir();
    const auto real_dir = home.path() / "synced";
    pendrel::testing::write_file(real_dir / "mail.json", "old", 0640);
    const auto link = dir / "workspace.json";
    fs::create_symlink(c.relative ? fs::path("../../../synced/mail.json") : real_dir / "mail.json",
                       link);
    ASSERT_EQ(*block_on(load_workspace_state()), pendrel::Json("old")) << c.name;
    ASSERT_TRUE(block_on(save_workspace_state("new"))) << c.name;
    ASSERT_TRUE(block_on(save_workspace_state("newer"))) << c.name;
    EXPECT_TRUE(fs::is_symlink(link)) << c.name;
    EXPECT_EQ(pendrel::testing::read_file(real_dir / "mail.json"), "newer") << c.name;
    EXPECT_EQ(*block_on(load_workspace_state()), pendrel::Json("newer")) << c.name;
    EXPECT_EQ(mode_of(real_dir / "mail.json"), 0600u) << c.name;
    EXPECT_EQ(stray_temporaries(dir), std::vector<std::string>{}) << c.name;
    EXPECT_EQ(pendrel::testing::entry_names(real_dir, [](const std::string&) { return true; }),
              std::vector<std::string>{"mail.json"})
        << c.name;
  }
}

TEST(WorkspaceFile, ADanglingLinkIsALoadErrorAndStaysALink) {
  TempHome home;
  const auto link = pendrel::bridge::data_dir() / "workspace.json";
  const auto target = home.path() / "unmounted" / "mail.json";
  fs::create_symlink(target, link);
  auto load = block_on(load_workspace_state());
  ASSERT_FALSE(load) << "a dangling link read as no stored workspace";
  EXPECT_NE(load.error().find("(os error 2)"), std::string::npos) << load.error();
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), target);

  // A link loop is an error too, never "no workspace".
  fs::remove(link);
  fs::create_symlink("workspace.json", link);
  auto loop = block_on(load_workspace_state());
  ASSERT_FALSE(loop);
  EXPECT_NE(loop.error().find("(os error 40)"), std::string::npos) << loop.error();
  ASSERT_FALSE(block_on(save_workspace_state("x")));
  EXPECT_TRUE(fs::is_symlink(link));
}

TEST(WorkspaceFile, StaleTemporariesOfEndedProcessesAreRemovedAtLoad) {
  TempHome home;
  const auto dir = pendrel::bridge::data_dir();
  const std::string dead = std::to_string(ended_pid());
  const std::string mine = std::to_string(::getpid());
  const std::string parent = std::to_string(::getppid());  // alive while we run
  for (const std::string& name : std::vector<std::string>{
           ".workspace.json." + dead + ".0.tmp", ".workspace.json." + dead + ".17.tmp",
           ".workspace.json." + mine + ".3.tmp", ".workspace.json." + parent + ".1.tmp",
           ".workspace.json.notours.tmp", ".workspace.json." + dead + ".tmp", "notes.txt",
           ".secrets.json." + dead + ".0.tmp"})
    pendrel::testing::write_file(dir / name, "partial");
  ASSERT_TRUE(block_on(load_workspace_state()));
  std::vector<std::string> kept{
      ".secrets.json." + dead + ".0.tmp",     ".workspace.json." + mine + ".3.tmp",
      ".workspace.json." + parent + ".1.tmp", ".workspace.json." + dead + ".tmp",
      ".workspace.json.notours.tmp",          "notes.txt"};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(pendrel::testing::entry_names(dir, [](const std::string&) { return true; }), kept);
}

}  // namespace
