#include "monitor/mesh_probe.hpp"

#include <asio/co_spawn.hpp>
#include <asio/experimental/concurrent_channel.hpp>
#include <asio/ip/address.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/use_awaitable.hpp>
#include <charconv>
#include <exception>
#include <memory>

#include "monitor/process_memory.hpp"
#include "runtime/runtime.hpp"

namespace pendrel::monitor {
namespace {

std::optional<asio::ip::tcp::endpoint> parse_endpoint(const std::string& address) {
  size_t colon = address.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  asio::error_code ec;
  auto ip = asio::ip::make_address(address.substr(0, colon), ec);
  if (ec) return std::nullopt;
  std::string_view port_text(address.data() + colon + 1, address.size() - colon - 1);
  unsigned port = 0;
  auto [end, err] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  if (err != std::errc() || end != port_text.data() + port_text.size() || port_text.empty() ||
      port > 65535)
    return std::nullopt;
  return asio::ip::tcp::endpoint(ip, static_cast<uint16_t>(port));
}

// Each probe reports its row index and its node, or nothing when it faulted.
using ProbeChannel =
    asio::experimental::concurrent_channel<void(asio::error_code, size_t, std::optional<MeshNode>)>;

}  // namespace

Json MeshNode::to_json() const {
  Json j = Json::object();
  j["id"] = entry.id;
  j["name"] = entry.name;
  j["subtitle"] = entry.subtitle;
  j["category"] = entry.category;
  j["endpoint"] = entry.endpoint;
  j["online"] = online;
  j["latency_ms"] = latency_ms ? Json(*latency_ms) : Json(nullptr);
  return j;
}

size_t MeshStatus::online_count() const {
  size_t n = 0;
  for (const auto& node : nodes) n += node.online ? 1 : 0;
  return n;
}

Json MeshStatus::to_json() const {
  Json j = Json::object();
  j["rss_mb"] = rss_mb;
  j["online_count"] = online_count();
  j["total_count"] = nodes.size();
  Json list = Json::array();
  for (const auto& node : nodes) list.push_back(node.to_json());
  j["nodes"] = std::move(list);
  return j;
}

asio::awaitable<MeshNode> probe_mesh_node(MeshNodeEntry entry, std::string probe_address) {
  const auto started = std::chrono::steady_clock::now();
  MeshNode node{std::move(entry), false, std::nullopt};
  auto endpoint = parse_endpoint(probe_address);
  if (!endpoint) co_return node;
  auto outcome = co_await runtime::connect_with_deadline(*endpoint, kProbeDeadline);
  if (outcome.status == runtime::ConnectStatus::connected) {
    node.online = true;
    node.latency_ms = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                std::chrono::steady_clock::now() - started)
                                                .count());
  }
  co_return node;
}

asio::awaitable<MeshStatus> probe_mesh(std::vector<MeshNodeEntry> rows) {
  auto executor = runtime::workers().get_executor();
  auto channel = std::make_shared<ProbeChannel>(executor, rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    MeshNodeEntry entry = rows[i];
    std::string probe_address = entry.endpoint;
    if (entry.id == kOrchestratorId) {
      probe_address = kOrchestratorProbeAddress;
      entry.endpoint = orchestrator_endpoint();
    }
    asio::co_spawn(executor, probe_mesh_node(std::move(entry), std::move(probe_address)),
                   [channel, i](std::exception_ptr fault, MeshNode node) {
                     std::optional<MeshNode> result;
                     if (!fault) result = std::move(node);
                     // The channel holds one message per row, so this never waits.
                     channel->try_send(asio::error_code{}, i, std::move(result));
                   });
  }
  std::vector<std::optional<MeshNode>> slots(rows.size());
  for (size_t received = 0; received < rows.size(); ++received) {
    auto [index, node] = co_await channel->async_receive(asio::use_awaitable);
    slots[index] = std::move(node);
  }
  MeshStatus status;
  for (auto& slot : slots)
    if (slot) status.nodes.push_back(std::move(*slot));
  status.rss_mb = process_rss_mb();
  co_return status;
}

asio::awaitable<CommandResult> probe_kestle_mesh() {
  try {
    auto status = co_await probe_mesh(mesh_node_table());
    co_return status.to_json();
  } catch (const std::exception& e) {
    co_return std::unexpected(std::string(e.what()));
  }
}

}  // namespace pendrel::monitor
