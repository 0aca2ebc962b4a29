// The network interfaces the kernel has given PCI functions, as records name
// a board's: read before a run, since a driver unbound for the run takes its
// interface with it until it is bound again.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/linux/linux_system.h"

namespace vornax {

// Each listed function with an interface ("0000:00:03.0" -> "enp0s3"; the
// first by name when it has several); functions without one are left out.
std::map<std::string, std::string> network_interfaces(LinuxSystem& sys);

// The same, read now, as a lookup by bus, device and function of the first
// domain: the interface's name, or an empty string.
std::function<std::string(uint8_t bus, uint8_t device, uint8_t function)> network_interface_of(LinuxSystem& sys);

}  // namespace vornax
