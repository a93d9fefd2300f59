#include "monitor/mesh_probe.hpp"

namespace pendrel::monitor {

asio::awaitable<CommandResult> probe_kestle_mesh() { co_return std::unexpected(std::string("This command is not available yet.")); }

}  // namespace pendrel::monitor
