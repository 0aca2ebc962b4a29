// Where a simulated adapter's EEPROM control register answers, as its BARs
// place it: family A decodes it in the I/O window of BAR 1 (an 8-bit port at
// 0x0E), family B in the memory window of BAR 0 (a 32-bit register at 0x10).
#pragma once

#include <cstddef>
#include <cstdint>

#include "sim/machine_config.h"

namespace vornax::sim {

inline constexpr uint32_t kFamilyBRegisterBytes = 4;

// The BAR that places the register.
constexpr size_t register_bar(AdapterFamily family) { return family == AdapterFamily::A ? 1 : 0; }

// The register's I/O port (family A) or physical address (family B). A BAR no
// machine could have puts it beyond the I/O space or beyond 4 GiB: the sum is
// not cut to the bus's width, so a machine file's check can tell.
constexpr uint64_t register_address(const AdapterConfig& adapter) {
  constexpr uint32_t kIoBaseMask = 0xFFFC;
  constexpr uint32_t kMemBaseMask = 0xFFFFFFF0;
  constexpr uint32_t kFamilyAOffset = 0x0E;
  constexpr uint32_t kFamilyBOffset = 0x10;
  const uint32_t bar = adapter.pci.bars[register_bar(adapter.family)];
  return adapter.family == AdapterFamily::A ? uint64_t{bar & kIoBaseMask} + kFamilyAOffset
                                            : uint64_t{bar & kMemBaseMask} + kFamilyBOffset;
}

}  // namespace vornax::sim
