// The simulated PC's PCI host bridge. It answers one configuration mechanism:
// - mechanism 1: the address register is the dword at 0xCF8 (enable bit 31,
//   bus, device, function, register); data moves through 0xCFC-0xCFF. Byte
//   and word accesses to 0xCF8-0xCFB are ordinary I/O cycles that nothing
//   claims, so a byte probe of 0xCF8 reads back 0xFF.
// - mechanism 2: 0xCF8 is the configuration space enable byte (key in bits
//   7-4, function in bits 3-1) and reads back what was written; 0xCFA is the
//   forward register (the bus); with a non-zero key the window 0xC000-0xCFFF
//   maps device (bits 11-8) and register (bits 7-0).
// Bus 0 is behind the bridge itself; bus N is reachable only through a
// PCI-to-PCI bridge whose secondary..subordinate range holds N. A cycle that
// no function claims ends in a master abort: reads give all ones.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "sim/pci_config_space.h"
#include "sim/sim_bus.h"
#include "sim/sim_device.h"

namespace vornax::sim {

enum class PciMechanism { kOne = 1, kTwo = 2 };

// One configuration write as a function received it (or nobody did).
struct PciConfigWrite {
  uint8_t bus, device, function;
  uint8_t offset;  // first byte written
  unsigned width_bytes;
  uint32_t value;
  bool claimed;  // a function was there
};

class PciHostBridge : public IoDevice {
 public:
  static constexpr uint16_t kAddressPort = 0xCF8;
  static constexpr uint16_t kForwardPort = 0xCFA;
  static constexpr uint16_t kDataPort = 0xCFC;
  static constexpr uint16_t kDataPortLast = 0xCFF;
  static constexpr uint16_t kWindowFirst = 0xC000;
  static constexpr uint16_t kWindowLast = 0xCFFF;

  explicit PciHostBridge(PciMechanism mechanism) : mechanism_(mechanism) {}

  // Adds a function; throws std::invalid_argument on a duplicate or a number out of range.
  PciConfigSpace& add_function(const PciFunctionConfig& config);
  PciConfigSpace* find(uint8_t bus, uint8_t device, uint8_t function);
  // Maps the ports of its mechanism.
  void map_onto(SimBus& bus);

  PciMechanism mechanism() const { return mechanism_; }
  uint32_t address_register() const { return address_; }   // mechanism 1
  uint8_t enable_register() const { return enable_; }      // mechanism 2
  uint8_t forward_register() const { return forward_; }    // mechanism 2
  uint64_t config_reads() const { return config_reads_; }
  const std::vector<PciConfigWrite>& config_writes() const { return config_writes_; }

  uint32_t io_read(uint16_t port, unsigned width_bytes) override;
  void io_write(uint16_t port, uint32_t value, unsigned width_bytes) override;

 private:
  struct Target {
    uint8_t bus, device, function, offset;
  };
  // The configuration cycle an access to `port` makes, if it makes one.
  bool target_of(uint16_t port, Target& target) const;
  bool reachable(uint8_t bus) const;
  PciConfigSpace* claim(const Target& target);

  PciMechanism mechanism_;
  std::map<uint32_t, std::unique_ptr<PciConfigSpace>> functions_;  // key: bus, device, function
  uint32_t address_ = 0;
  uint8_t enable_ = 0;
  uint8_t forward_ = 0;
  uint64_t config_reads_ = 0;
  std::vector<PciConfigWrite> config_writes_;
};

}  // namespace vornax::sim
