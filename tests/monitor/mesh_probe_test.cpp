#include "monitor/mesh_probe.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "monitor/mesh_node_table.hpp"
#include "monitor/process_memory.hpp"
#include "runtime/runtime.hpp"
#include "support/netns.hpp"

namespace pendrel::monitor {
namespace {

TEST(ProcessMemory, ReadsResidentPagesFromStatm) {
  struct Case {
    const char* statm;
    std::optional<double> mb;
  };
  const std::vector<Case> cases = {
      {"12000 7000 900 10 0 500 0\n", 27.3},
      {"1 64", 0.3},  // exactly 0.25 MiB: the half goes up
      {"1 +64 2", 0.3},
      {"  5\t256\n", 1.0},
      {"1 0", 0.0},
      {"", std::nullopt},
      {"12000", std::nullopt},
      {"1 -64", std::nullopt},
      {"1 ++64", std::nullopt},
      {"1 64kB", std::nullopt},
      {"1 18446744073709551616", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(rss_mb_from_statm(c.statm), c.mb) << c.statm;
}

TEST(ProcessMemory, OwnProcessHasAFigure) {
  double mb = process_rss_mb();
  EXPECT_GT(mb, 0.0);
  EXPECT_NE(mb, kFallbackRssMb);
}

TEST(MeshNodeTable, HoldsTheServicesInDisplayOrder) {
  const auto& table = mesh_node_table();
  const std::vector<std::pair<std::string, std::vector<int>>> groups = {
      {"Inference & Execution", {11434, 7880, 8066}},
      {"Creative & Visual Media", {7869, 7875, 8188, 7892, 7864}},
      {"Acoustic & Voice", {7865}},
      {"Core Platform & Engineering", {80, 7863}},
      {"Agents & Swarm Intelligence", {9119, 9120, 3456}},
      {"Memory & Knowledge Bus", {3131, 3500, 8001}},
      {"Infrastructure & Operations", {3306, 5678, 7870, 3000, 8025}},
  };
  std::vector<std::pair<std::string, std::string>> expected;
  for (const auto& [category, ports] : groups)
    for (int port : ports) expected.emplace_back(category, "127.0.0.1:" + std::to_string(port));
  std::vector<std::pair<std::string, std::string>> actual;
  std::set<std::string> ids;
  for (const auto& row : table) {
    actual.emplace_back(row.category, row.endpoint);
    ids.insert(row.id);
    EXPECT_FALSE(row.name.empty());
    EXPECT_FALSE(row.subtitle.empty());
  }
  EXPECT_EQ(actual, expected);
  EXPECT_EQ(ids.size(), 22u);
  ASSERT_EQ(table.size(), 22u);
  EXPECT_EQ(table[9].id, "orchestrator");
  EXPECT_TRUE(table[9].subtitle.ends_with("(" + orchestrator_endpoint() + ")"));
}

TEST(MeshProbe, UnparsableAddressIsOffline) {
  for (const char* address : {"localhost:80", "127.0.0.1", "127.0.0.1:99999", "127.0.0.1:x"}) {
    auto node = runtime::block_on(probe_mesh_node({"x", "X", "x", "c", address}, address));
    EXPECT_FALSE(node.online) << address;
    EXPECT_FALSE(node.latency_ms.has_value()) << address;
  }
}

TEST(MeshProbeNetwork, NothingListeningGivesAllOffline) {
  PENDREL_RUN_IN_PRIVATE_NETNS();
  auto answer = runtime::block_on(probe_kestle_mesh());
  ASSERT_TRUE(answer.has_value()) << answer.error();
  const Json& status = *answer;
  EXPECT_EQ(status["online_count"], 0);
  EXPECT_EQ(status["total_count"], 22);
  ASSERT_EQ(status["nodes"].size(), 22u);
  for (const auto& node : status["nodes"]) {
    EXPECT_EQ(node["online"], false);
    EXPECT_TRUE(node["latency_ms"].is_null());
  }
  EXPECT_TRUE(status["rss_mb"].is_number());
  EXPECT_EQ(to_compact_json(status["nodes"][0]),
            R"({"id":"llm-runtime","name":"Local LLM Runtime","subtitle":"Chat and completion )"
            R"(models served on this machine","category":"Inference & Execution",)"
            R"("endpoint":"127.0.0.1:11434","online":false,"latency_ms":null})");
  std::vector<std::string> keys;
  for (const auto& [key, value] : status.items()) keys.push_back(key);
  EXPECT_THAT(keys, ::testing::ElementsAre("rss_mb", "online_count", "total_count", "nodes"));
}

TEST(MeshProbeNetwork, ListeningPortsAreOnlineAndTheOrchestratorUsesPort80) {
  PENDREL_RUN_IN_PRIVATE_NETNS();
  testing::TcpListener orchestrator(80);
  testing::TcpListener llm(11434);
  testing::TcpListener sandbox(8025);
  // Listening elsewhere on loopback must not count.
  testing::TcpListener other_address(3306, "127.0.0.2");
  auto status = runtime::block_on(probe_mesh(mesh_node_table()));
  ASSERT_EQ(status.nodes.size(), 22u);
  EXPECT_EQ(status.online_count(), 3u);
  std::set<std::string> online;
  for (const auto& node : status.nodes) {
    EXPECT_EQ(node.online, node.latency_ms.has_value()) << node.entry.id;
    if (!node.online) continue;
    online.insert(node.entry.id);
    EXPECT_LT(*node.latency_ms, 350u) << node.entry.id;
  }
  EXPECT_EQ(online, (std::set<std::string>{"orchestrator", "llm-runtime", "mail-sandbox"}));
  EXPECT_EQ(status.nodes[9].entry.endpoint, orchestrator_endpoint());
  EXPECT_EQ(status.nodes[21].entry.endpoint, "127.0.0.1:8025");
}

TEST(MeshProbeNetwork, OrchestratorRowIsProbedOnPort80NotItsShownEndpoint) {
  PENDREL_RUN_IN_PRIVATE_NETNS();
  auto offline = runtime::block_on(probe_mesh(mesh_node_table()));
  EXPECT_FALSE(offline.nodes[9].online);
  testing::TcpListener orchestrator(80);
  auto online = runtime::block_on(probe_mesh(mesh_node_table()));
  EXPECT_TRUE(online.nodes[9].online);
  EXPECT_EQ(online.to_json()["online_count"], 1);
}

TEST(MeshProbeNetwork, ServiceThatNeverAnswersIsOfflineAfterTheDeadline) {
  PENDREL_RUN_IN_PRIVATE_NETNS();
  testing::SilentListener silent(7865);
  const auto start = std::chrono::steady_clock::now();
  auto node =
      runtime::block_on(probe_mesh_node(mesh_node_table()[8], mesh_node_table()[8].endpoint));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(node.online);
  EXPECT_FALSE(node.latency_ms.has_value());
  EXPECT_GE(waited, kProbeDeadline);
}

}  // namespace
}  // namespace pendrel::monitor
