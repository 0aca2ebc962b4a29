// The direct PCI access method: the BIOS32 header as the gate, the probe of
// port 0xCF8 that tells configuration mechanism 2 from mechanism 1, and
// configuration cycles through the PC's ports under the mechanism found; when
// the pass under mechanism 2 finds no adapter, mechanism 1 gets a pass of its
// own. The simulated PC uses it, and so does vornax when asked to reach PCI
// without the kernel.
#pragma once

#include <cstdint>

#include "pci/conf1_access.h"
#include "pci/conf2_access.h"
#include "platform/platform.h"

namespace vornax {

class DirectPciAccess final : public PciConfigAccess {
 public:
  DirectPciAccess(PortIo& ports, PhysicalMemory& memory, Console& console)
      : ports_(ports), memory_(memory), console_(console), conf1_(ports, memory), conf2_(ports, memory) {}
  DirectPciAccess(const DirectPciAccess&) = delete;
  DirectPciAccess& operator=(const DirectPciAccess&) = delete;

  bool detect() override;
  void scan(const PciScanPass& pass) override;
  uint32_t read(uint16_t bus, uint16_t device, uint16_t function, uint16_t offset) override {
    return mechanism_->read(bus, device, function, offset);
  }
  void write(uint16_t bus, uint16_t device, uint16_t function, uint16_t offset, uint32_t value) override {
    mechanism_->write(bus, device, function, offset, value);
  }
  int devices_per_bus() override { return mechanism_->devices_per_bus(); }

 private:
  bool probe_finds_mechanism2();
  void restore_address_byte();

  PortIo& ports_;
  PhysicalMemory& memory_;
  Console& console_;  // polled once between the probe's write and its read-back
  Conf1Access conf1_;
  Conf2Access conf2_;
  PciConfigAccess* mechanism_ = &conf1_;  // the one configuration cycles go through now
  uint8_t saved_address_byte_ = 0;        // what the probe found at 0xCF8
};

}  // namespace vornax
