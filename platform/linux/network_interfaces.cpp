// Every PCI function's "net" directory in sysfs.
#include "platform/linux/network_interfaces.h"

#include <algorithm>

#include "platform/linux/sysfs_pci.h"

namespace vornax {

// Loads the sysfs function list and keeps the smallest name in each function's "net" directory;
// the lookup below wraps that map. If the list fails to load, the map is empty.
std::map<std::string, std::string> network_interfaces(LinuxSystem& sys) {
  std::map<std::string, std::string> interfaces;
  SysfsPci pci(sys);
  if (!pci.load()) return interfaces;
  for (const PciAddress& f : pci.functions()) {
    const DirectoryList net = sys.list_directory(f.path("net").c_str());
    if (!net.ok || net.names.empty()) continue;
    interfaces[f.text()] = *std::min_element(net.names.begin(), net.names.end());
  }
  return interfaces;
}

// The closure owns its map, so lookups read no sysfs and keep their answers after a driver is
// unbound.
std::function<std::string(uint8_t, uint8_t, uint8_t)> network_interface_of(LinuxSystem& sys) {
  return [names = network_interfaces(sys)](uint8_t bus, uint8_t device, uint8_t function) {
    const auto found = names.find(PciAddress{0, bus, device, function}.text());
    return found == names.end() ? std::string() : found->second;
  };
}

}  // namespace vornax
