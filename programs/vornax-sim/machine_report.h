// What --show-machine prints: the machine a machine file describes, and per
// adapter the NIC number the utility's discovery gives it, its PCI location,
// IDs, family, EEPROM size, MAC address, stored and computed checksum, and its
// words laid out as in a dump file.
#pragma once

#include <string>
#include <vector>

#include "sim/machine_config.h"

namespace vornax::sim {

// Per adapter of the config: the NIC number (1-8) discovery gives it on this
// machine without an override, 0 when discovery does not find it.
struct DiscoveryOrder {
  std::vector<int> nic;
  std::string problem;  // non-empty when discovery could not run to its end
};
DiscoveryOrder discovery_order(const MachineConfig& config);

std::string machine_report(const MachineConfig& config, const std::string& file_name);

}  // namespace vornax::sim
