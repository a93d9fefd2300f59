// Probe of the fixed table of local services on loopback ports, with the
// process's own memory figure.
#pragma once

#include <asio/awaitable.hpp>

#include "text/json.hpp"

namespace pendrel::monitor {

asio::awaitable<CommandResult> probe_kestle_mesh();

}  // namespace pendrel::monitor
