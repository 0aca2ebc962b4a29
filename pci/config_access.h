// What the direct PCI access methods share: the PC's configuration ports and
// the BIOS32 header search that tells them the machine has PCI.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace vornax {

inline constexpr uint16_t kPciAddressPort = 0xCF8;  // mech 1 address / mech 2 enable
inline constexpr uint16_t kPciForwardPort = 0xCFA;  // mech 2 bus forward register
inline constexpr uint16_t kPciDataPort = 0xCFC;     // mech 1 data
inline constexpr uint16_t kPciMech2Window = 0xC000; // mech 2 data window 0xC000-0xCFFF
inline constexpr uint16_t kPciDwordAlign = 0xFFFC;  // every access is one aligned 32-bit register

// Whether the BIOS area (0xE0000-0xFFFFF) holds a BIOS32 service directory
// header, read through the BIOS-area reads alone.
bool bios32_header_present(PhysicalMemory& memory);

}  // namespace vornax
