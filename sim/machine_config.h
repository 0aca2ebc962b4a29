// How a simulated PC is built: BIOS32 headers, the PCI configuration
// mechanism, the keyboard controller, the timer's phase, access costs, the
// PCI functions and the network adapters with their EEPROMs. Plain data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/eeprom_config.h"
#include "sim/pci_config_space.h"
#include "sim/pci_host_bridge.h"
#include "sim/sim_bus.h"

namespace vornax::sim {

struct Bios32HeaderConfig {
  uint32_t address = 0xFD6E0;  // any byte position 0xE0000-0xFFFF0
  bool checksum_ok = true;     // false: the 16 bytes sum to 1
};

// A supported network adapter: a PCI function with its EEPROM control
// register (family A: I/O base from BAR1 + 0x0E, 8 bits; family B: memory base
// from BAR0 + 0x10, 32 bits) and the serial EEPROM behind it.
struct AdapterConfig {
  PciFunctionConfig pci = {
      .bus = 0,
      .device = 3,
      .function = 0,
      .vendor_id = 0x5A3C,
      .device_id = 0x2F11,
      .class_code = 0x020000,  // network controller, Ethernet
      .revision = 0x01,
      .header_type = 0x00,
      .command = 0x0000,
      .status = 0x0280,  // medium DEVSEL timing, fast back-to-back capable
      .bars = {0xFEBF0000, 0x0000E001, 0, 0, 0, 0},  // BAR0 memory, BAR1 I/O
  };
  AdapterFamily family = AdapterFamily::A;
  EepromConfig eeprom;
  // The network interface the host's kernel named the function ("enp0s8"),
  // as a captured bench records it; empty: none.
  std::string interface;
};

struct MachineConfig {
  std::vector<Bios32HeaderConfig> bios32_headers = std::vector<Bios32HeaderConfig>(1);
  PciMechanism mechanism = PciMechanism::kOne;
  bool kbc_stuck = false;              // the keyboard controller never empties its input buffer
  bool a20_enabled_at_start = false;   // the BIOS left A20 open
  uint16_t pit_start_count = 0;        // channel 0's count at virtual time 0 (even)
  AccessCosts costs;
  std::vector<PciFunctionConfig> functions;  // bridges and other functions
  std::vector<AdapterConfig> adapters;
};

}  // namespace vornax::sim
