// The fixed table of local services the monitor probes, in display order.
#pragma once

#include <string>
#include <vector>

namespace pendrel::monitor {

struct MeshNodeEntry {
  std::string id;
  std::string name;
  std::string subtitle;
  std::string category;
  std::string endpoint;  // "127.0.0.1:{port}"
};

// The orchestrator answers on 127.0.0.1:80 but is shown under its platform
// host name.
inline constexpr const char* kOrchestratorId = "orchestrator";
inline constexpr const char* kOrchestratorProbeAddress = "127.0.0.1:80";
const std::string& orchestrator_endpoint();

const std::vector<MeshNodeEntry>& mesh_node_table();

}  // namespace pendrel::monitor
