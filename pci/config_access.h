// What the direct PCI access methods share: the PC's configuration ports and
// the BIOS32 header search that tells them the machine has PCI.
#pragma once

#include <cstdint>

#include "platform/pc_hardware.h"
#include "platform/platform.h"

namespace vornax {

inline constexpr uint16_t kPciDwordAlign = 0xFFFC;  // every access is one aligned 32-bit register

// Whether the BIOS area (0xE0000-0xFFFFF) holds a BIOS32 service directory
// header, read through the BIOS-area reads alone.
bool bios32_header_present(PhysicalMemory& memory);

}  // namespace vornax
