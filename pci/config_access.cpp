// The BIOS32 header search: the gate of the direct PCI access methods.
#include "pci/config_access.h"

namespace vornax {
namespace {

// BIOS32 service directory header: "_32_" and 16 bytes that sum to 0.
constexpr uint8_t kBios32Signature[4] = {'_', '3', '2', '_'};
constexpr uint32_t kBios32HeaderBytes = 16;
constexpr uint32_t kBiosAreaLastCandidate = kBiosAreaLast + 1 - kBios32HeaderBytes;  // 0xFFFF0

bool signature_at(PhysicalMemory& memory, uint32_t address) {
  for (uint32_t i = 0; i < sizeof kBios32Signature; ++i)
    if (memory.bios_read8(address + i) != kBios32Signature[i]) return false;
  return true;
}

uint8_t header_sum(PhysicalMemory& memory, uint32_t address) {
  uint8_t sum = 0;
  for (uint32_t i = 0; i < kBios32HeaderBytes; ++i)
    sum = static_cast<uint8_t>(sum + memory.bios_read8(address + i));
  return sum;
}

}  // namespace

bool bios32_header_present(PhysicalMemory& memory) {
  // Every byte position is a candidate, not only the paragraph boundaries.
  for (uint32_t address = kBiosAreaFirst; address <= kBiosAreaLastCandidate; ++address)
    if (signature_at(memory, address) && header_sum(memory, address) == 0) return true;
  return false;
}

}  // namespace vornax
