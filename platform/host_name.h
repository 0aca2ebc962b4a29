// The host's name (uname(2)'s node name), as records name the station.
#pragma once

#include <string>

namespace vornax {

std::string host_node_name();

}  // namespace vornax
