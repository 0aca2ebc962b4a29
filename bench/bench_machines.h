// The machines the run benchmarks use: a host bridge and adapters of both
// families and sizes, with words that make a valid listing.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/machine_config.h"

namespace vornax::bench {

inline sim::AdapterConfig adapter(uint8_t device, bool family_b, int address_bits) {
  sim::AdapterConfig a;
  a.pci.device = device;
  a.pci.device_id = family_b ? 0x2F21 : 0x2F11;
  a.pci.bars = {0xFEB00000u + (uint32_t{device} << 12), 0xE001u + (uint32_t{device} << 6), 0, 0, 0, 0};
  a.family = family_b ? sim::AdapterFamily::B : sim::AdapterFamily::A;
  a.eeprom.address_bits = address_bits;
  a.eeprom.words.assign(static_cast<size_t>(1) << address_bits, 0);
  a.eeprom.words[0] = 0x5A02;
  a.eeprom.words[2] = device;
  return a;
}

inline sim::MachineConfig machine(const std::vector<sim::AdapterConfig>& adapters) {
  sim::MachineConfig c;
  sim::PciFunctionConfig host;
  host.vendor_id = 0x5A3C;
  host.device_id = 0x0A00;
  host.class_code = 0x060000;
  c.functions = {host};
  c.adapters = adapters;
  return c;
}

// Eight adapters: four family A with 256 words, two with 64, two family B.
inline std::vector<sim::AdapterConfig> eight_adapters() {
  std::vector<sim::AdapterConfig> a;
  for (uint8_t d = 1; d <= 8; ++d) a.push_back(adapter(d, d > 6, d <= 4 ? 8 : 6));
  return a;
}

}  // namespace vornax::bench
