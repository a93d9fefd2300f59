// Prints the median wall time of the local service probe with nothing
// listening, with every table port listening and with every port silent, inside a private network
// namespace so the machine's own services do not count. Figures only.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/median_timing.hpp"
#include "monitor/mesh_node_table.hpp"
#include "monitor/mesh_probe.hpp"
#include "runtime/runtime.hpp"
#include "support/netns.hpp"

namespace {

using namespace pendrel;

uint16_t port_of(const std::string& endpoint) {
  return static_cast<uint16_t>(std::stoi(endpoint.substr(endpoint.rfind(':') + 1)));
}

void report(const char* name) {
  size_t online = 0;
  double ms = bench::median_ms([&] {
    auto answer = runtime::block_on(monitor::probe_kestle_mesh());
    online = answer ? (*answer)["online_count"].get<size_t>() : 0;
  });
  std::printf("probe_kestle_mesh, %-22s median %7.2f ms  (%zu of 22 online)\n", name, ms, online);
}

}  // namespace

int main(int, char** argv) {
  if (int status = testing::rerun_program_in_private_netns(argv); status >= 0) return status;
  report("nothing listening:");
  std::vector<std::unique_ptr<testing::TcpListener>> listeners;
  for (const auto& row : monitor::mesh_node_table())
    listeners.push_back(std::make_unique<testing::TcpListener>(port_of(row.endpoint)));
  report("every port listening:");
  listeners.clear();
  std::vector<std::unique_ptr<testing::SilentListener>> silent;
  for (const auto& row : monitor::mesh_node_table())
    silent.push_back(std::make_unique<testing::SilentListener>(port_of(row.endpoint)));
  report("every port silent:");
  return 0;
}
