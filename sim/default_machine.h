// The built-in bench: the machine vornax-sim runs on when no machine file
// exists yet, and that scripts and the demo rely on. Mechanism 1, a valid
// BIOS32 header, a host bridge, two family A adapters (256 and 64 words) on
// bus 0, another vendor's Ethernet controller between them, and a family B
// adapter behind a PCI-to-PCI bridge on bus 1. Discovery finds the adapters
// in that order: NIC 1, 2 and 3.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/machine_config.h"

namespace vornax::sim {

// The vendor of the bench's chipset and of its one unsupported device.
inline constexpr uint16_t kBenchChipsetVendor = 0x7E57;

MachineConfig default_machine();

// A plausible EEPROM image for an adapter of `device_id` with `words` words
// (64 or 256), holding the locally administered MAC address 02:5A:3C:00:00:nn
// and a right checksum word (all words sum to 0xBABA).
std::vector<uint16_t> bench_eeprom_image(int words, uint16_t device_id, uint8_t mac_last_byte);

// The checksum word that makes words[0..size-1] sum to 0xBABA.
uint16_t eeprom_image_checksum(const std::vector<uint16_t>& words);

}  // namespace vornax::sim
