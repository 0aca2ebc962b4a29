// Configuration mechanism 1 as a PCI access method of its own: one address
// dword written to 0xCF8 names bus, device, function and register, and the
// register moves through 0xCFC. Reaches all 32 devices of a bus. The machine
// has PCI when its BIOS area holds a BIOS32 header.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace vornax {

class Conf1Access final : public PciConfigAccess {
 public:
  Conf1Access(PortIo& ports, PhysicalMemory& memory) : ports_(ports), memory_(memory) {}

  bool detect() override;
  uint32_t read(uint16_t bus, uint16_t device, uint16_t function, uint16_t offset) override;
  void write(uint16_t bus, uint16_t device, uint16_t function, uint16_t offset, uint32_t value) override;

 private:
  void select(uint16_t bus, uint16_t device, uint16_t function, uint16_t offset);

  PortIo& ports_;
  PhysicalMemory& memory_;  // the BIOS area, for the gate
};

}  // namespace vornax
