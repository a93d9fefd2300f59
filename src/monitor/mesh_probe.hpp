// Probe of the fixed table of local services on loopback ports, with the
// process's own memory figure.
#pragma once

#include <asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "monitor/mesh_node_table.hpp"
#include "text/json.hpp"

namespace pendrel::monitor {

inline constexpr std::chrono::milliseconds kProbeDeadline{350};

struct MeshNode {
  MeshNodeEntry entry;  // endpoint as reported
  bool online = false;
  std::optional<uint64_t> latency_ms;

  Json to_json() const;
};

struct MeshStatus {
  double rss_mb = 0;
  std::vector<MeshNode> nodes;

  size_t online_count() const;
  Json to_json() const;
};

// One TCP connect to a numeric "ip:port" (never resolved), abandoned after the
// deadline; nothing is sent or read.
asio::awaitable<MeshNode> probe_mesh_node(MeshNodeEntry entry, std::string probe_address);

// Probes every row at once and reads the memory figure after the last probe.
asio::awaitable<MeshStatus> probe_mesh(std::vector<MeshNodeEntry> rows);

asio::awaitable<CommandResult> probe_kestle_mesh();

}  // namespace pendrel::monitor
