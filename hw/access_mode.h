// AccessMode: how an adapter's EEPROM control register is reached (width and target).
#pragma once

#include <cstdint>

namespace vornax {

using AccessMode = uint16_t;

inline constexpr AccessMode kAccessWidth32 = 0x0400;  // 32-bit access (wins over 16)
inline constexpr AccessMode kAccessWidth16 = 0x0200;  // 16-bit access
inline constexpr AccessMode kAccessWidth8 = 0x0100;   // 8-bit access (also: neither bit above)
inline constexpr AccessMode kAccessTargetMask = 0x00FF;
inline constexpr uint8_t kTargetPhysicalMemory = 0x01;  // any other target: I/O port

inline constexpr AccessMode kFamilyAAccess = 0x0100;  // 8-bit I/O port
inline constexpr AccessMode kFamilyBAccess = 0x0401;  // 32-bit physical memory

}  // namespace vornax
