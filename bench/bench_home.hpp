// Set-up shared by the benchmarks that drive local test servers (figures only).
// Kept apart from median_timing.hpp, which benchmarks without the test support use.
#pragma once

#include <cstdio>
#include <string>

#include "support/temp_home.hpp"

namespace pendrel::bench {

// A private home with no session bus: password lookups answer nothing at once, so
// no keyring wait enters the figures.
struct BenchHome {
  testing::TempHome home;
  testing::NoSessionBus no_bus;
};

// False, with the reason on stderr, when a test server did not come up.
template <class Server>
bool server_started(const Server& server) {
  if (server.error().empty()) return true;
  std::fprintf(stderr, "%s\n", server.error().c_str());
  return false;
}

}  // namespace pendrel::bench
