// The PCI functions as the kernel lists them in sysfs: their addresses, the
// regions (BARs) the kernel assigned them, the driver bound to each and its
// network interfaces.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/linux_system.h"

namespace vornax {

inline constexpr const char* kSysfsPciDevices = "/sys/bus/pci/devices";
inline constexpr const char* kSysfsPciDrivers = "/sys/bus/pci/drivers";
inline constexpr const char* kSysfsBus = "/sys/bus";

// Domain:bus:device.function, as sysfs names a function ("0000:03:00.0").
struct PciAddress {
  uint16_t domain = 0;
  uint8_t bus = 0;
  uint8_t device = 0;
  uint8_t function = 0;

  std::string text() const;
  // The function's sysfs directory, and a file in it.
  std::string path(const std::string& file = "") const;
  bool operator==(const PciAddress&) const = default;
};

// A sysfs entry name, or nothing when it is not one.
std::optional<PciAddress> parse_pci_address(const std::string& name);

// One base address register's region, from the function's "resource" file.
struct PciRegion {
  int bar = 0;  // 0-5: resource<bar> serves it
  uint64_t start = 0;
  uint64_t end = 0;
  uint64_t flags = 0;  // IORESOURCE_* bits

  bool is_io() const;
  bool is_memory() const;
  // The kernel gave it an address: start 0 means unassigned (the legacy PC
  // ports and the first page are never a device's window).
  bool assigned() const { return start != 0; }
  uint64_t size() const { return end >= start ? end - start + 1 : 0; }
  bool holds(uint64_t first, unsigned width_bytes) const;
};

// The six BAR lines of a "resource" file's text (start, end, flags in hex).
std::vector<PciRegion> parse_pci_resources(const std::string& text);

// The driver bound to a function ("" when none) and its network interfaces.
struct PciBinding {
  std::string driver;
  std::vector<std::string> interfaces;
};

// A region and the function it belongs to.
struct OwnedRegion {
  PciAddress function;
  PciRegion region;
};

class SysfsPci {
 public:
  explicit SysfsPci(LinuxSystem& sys) : sys_(sys) {}

  // Reads the list of functions once; false (with errno in list_error()) when
  // sysfs has no PCI device directory.
  bool load();
  int list_error() const { return list_error_; }
  const std::vector<PciAddress>& functions() const { return functions_; }
  bool listed(const PciAddress& address) const;

  std::vector<PciRegion> regions(const PciAddress& address);
  PciBinding binding(const PciAddress& address);
  // The assigned region of a listed function that holds [address, address + width).
  std::optional<OwnedRegion> region_holding(bool io, uint64_t address, unsigned width_bytes);

 private:
  LinuxSystem& sys_;
  std::vector<PciAddress> functions_;
  int list_error_ = 0;
};

}  // namespace vornax
