// The fixed facts of a PC and its PCI bus that the utility and the real Linux
// backend both rely on, stated once: the timer's rate, the configuration
// ports, the command register's place, the BIOS area, and the lines of the
// adapters' EEPROM control register. The simulated PC states
// its own (sim/), so that a wrong fact here is caught by the simulator rather
// than mirrored by it.
#pragma once

#include <cstdint>

namespace vornax {

struct PortRange {
  uint16_t first;
  uint16_t last;  // inclusive
};

// The timer's channel 0 counts down by 2 per tick of 838 ns: it runs in mode 3
// (square wave) from the 1.193182 MHz input clock.
inline constexpr uint32_t kTickNanoseconds = 838;
inline constexpr uint16_t kCountsPerTick = 2;
// Programmable interval timer: channel data ports and the mode/command port.
inline constexpr PortRange kTimerPorts{0x0040, 0x0043};

// PCI configuration: mechanism 1 address (0xCF8) and data (0xCFC) registers,
// mechanism 2 enable (0xCF8) and forward (0xCFA) registers.
inline constexpr uint16_t kPciAddressPort = 0x0CF8;  // mechanism 1 address, mechanism 2 enable
inline constexpr uint16_t kPciForwardPort = 0x0CFA;  // mechanism 2 bus forward register
inline constexpr uint16_t kPciDataPort = 0x0CFC;     // mechanism 1 data
inline constexpr PortRange kPciConfigPorts{kPciAddressPort, 0x0CFF};
// Mechanism 2 maps configuration space into this window while the enable
// register's key (its high nibble) is non-zero.
inline constexpr PortRange kPciMechanism2Window{0xC000, 0xCFFF};
inline constexpr uint8_t kPciMechanism2KeyMask = 0xF0;

// The configuration header's command register: the low half of the dword at
// 0x04 (the status register, the high half, clears bits written with ones).
inline constexpr uint16_t kPciCommandOffset = 0x04;
inline constexpr uint16_t kPciCommandBytes = 2;

// The BIOS area below one megabyte, which PhysicalMemory::bios_read8 reads.
inline constexpr uint32_t kBiosAreaFirst = 0xE0000;
inline constexpr uint32_t kBiosAreaLast = 0xFFFFF;

// Lines of the adapters' EEPROM control register (the same for both families).
inline constexpr uint32_t kEeClock = 0x01;    // SK, to the EEPROM
inline constexpr uint32_t kEeSelect = 0x02;   // CS, to the EEPROM
inline constexpr uint32_t kEeDataIn = 0x04;   // DI, to the EEPROM
inline constexpr uint32_t kEeDataOut = 0x08;  // DO, from the EEPROM; 1 = ready after programming

}  // namespace vornax
