// PCI configuration access: the BIOS32 header search, the choice of
// configuration mechanism 1 or 2, and configuration dword reads and writes.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace vornax {

inline constexpr uint16_t kPciAddressPort = 0xCF8;  // mech 1 address / mech 2 enable
inline constexpr uint16_t kPciForwardPort = 0xCFA;  // mech 2 bus forward register
inline constexpr uint16_t kPciDataPort = 0xCFC;     // mech 1 data
inline constexpr uint16_t kPciMech2Window = 0xC000; // mech 2 data window 0xC000-0xCFFF

struct PciConfigState {
  int16_t pci_mechanism = 0;
  int16_t devices_per_bus = 32;
  uint8_t saved_address_byte = 0;
};

uint16_t pci_find_bios32(Platform& p);
void pci_detect_mechanism(Platform& p, PciConfigState& state);
uint32_t pci_read_config(Platform& p, uint16_t bus, uint16_t device, uint16_t function,
                         uint16_t reg, int16_t mechanism);
void pci_write_config(Platform& p, uint16_t bus, uint16_t device, uint16_t function,
                      uint16_t reg, int16_t mechanism, uint32_t value);

}  // namespace vornax
