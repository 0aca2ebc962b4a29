// Configuration mechanism 2 as a PCI access method of its own: the bus number
// goes to the forward register 0xCFA, the enable key with the function number
// to 0xCF8, and the register is then one port of the window 0xC000-0xCFFF,
// 256 bytes per device. The window reaches only devices 0 to 15 of a bus. The
// machine has PCI when its BIOS area holds a BIOS32 header.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace vornax {

class Conf2Access final : public PciConfigAccess {
 public:
  static constexpr uint8_t kEnableKey = 0xF0;  // key 0xF: configuration space on, special cycles off

  Conf2Access(PortIo& ports, PhysicalMemory& memory) : ports_(ports), memory_(memory) {}

  bool detect() override;
  uint32_t read(uint16_t bus, uint16_t device, uint16_t function, uint16_t offset) override;
  void write(uint16_t bus, uint16_t device, uint16_t function, uint16_t offset, uint32_t value) override;
  int devices_per_bus() override { return 16; }

 private:
  // Selects the register and returns its port in the window.
  uint16_t select(uint16_t bus, uint16_t device, uint16_t function, uint16_t offset);

  PortIo& ports_;
  PhysicalMemory& memory_;  // the BIOS area, for the gate
};

}  // namespace vornax
