// The direct PCI access method: the BIOS32 header as the gate, the probe that
// chooses configuration mechanism 1 or 2, and configuration cycles through the
// PC's configuration ports. The simulated PC uses it, and so does vornax when
// asked to reach PCI without the kernel.
#pragma once

#include "pci/config_access.h"
#include "platform/platform.h"

namespace vornax {

class DirectPciAccess final : public PciConfigAccess {
 public:
  DirectPciAccess(PortIo& ports, PhysicalMemory& memory, TimerSource& timer, Console& console, Calendar& calendar)
      : machine_{ports, memory, timer, console, calendar, *this} {}
  DirectPciAccess(const DirectPciAccess&) = delete;
  DirectPciAccess& operator=(const DirectPciAccess&) = delete;

  bool present() override;
  PciScanPlan begin_scan() override;
  uint32_t read(uint16_t bus, uint16_t device, uint16_t function, uint16_t offset, int16_t mechanism) override;
  void write(uint16_t bus, uint16_t device, uint16_t function, uint16_t offset, int16_t mechanism,
             uint32_t value) override;
  void end_pass() override;

 private:
  Platform machine_;  // the ports, the BIOS area and the keyboard poll the mechanisms use
  PciConfigState state_;
};

}  // namespace vornax
