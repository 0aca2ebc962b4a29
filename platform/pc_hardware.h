// The fixed I/O port ranges of a PC that the utility reaches, as the kernel is
// asked for them.
#pragma once

#include <cstdint>

namespace vornax {

struct PortRange {
  uint16_t first;
  uint16_t last;  // inclusive
};

// PCI configuration: mechanism 1 address (0xCF8) and data (0xCFC) registers,
// mechanism 2 enable (0xCF8) and forward (0xCFA) registers.
inline constexpr PortRange kPciConfigPorts{0x0CF8, 0x0CFF};
// Mechanism 2 maps configuration space into this window while the enable
// register's key (its high nibble) is non-zero.
inline constexpr PortRange kPciMechanism2Window{0xC000, 0xCFFF};
inline constexpr uint16_t kPciEnablePort = 0x0CF8;
inline constexpr uint8_t kPciMechanism2KeyMask = 0xF0;
// Programmable interval timer: channel data ports and the mode/command port.
inline constexpr PortRange kTimerPorts{0x0040, 0x0043};

}  // namespace vornax
