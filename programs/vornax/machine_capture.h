// Capturing this PC's supported adapters as a simulated PC: the adapters the
// utility's discovery finds, each EEPROM's size and every word read over the
// same protocol, and the configuration registers of every PCI function as
// they were before the run touched them, so that vornax-sim on the machine
// file lists the same adapters and acts on the same words. Nothing is
// written to a part; the configuration writes are those of the utility's
// discovery, which the PCI route puts back as every run does.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "sim/machine_config.h"

namespace vornax {

// EX_IOERR of sysexits.h, as vornax-sim ends when its machine file cannot be
// saved: the machine file cannot be written, or cannot describe a part found.
inline constexpr int kExitCannotCapture = 74;

struct MachineCapture {
  // 0; the utility's own code where it would fail (10: no supported
  // adapter); or kExitCannotCapture. The console's notes say why.
  int code = 0;
  sim::MachineConfig machine;
};

// Discovers the adapters (admitting override_id as -OVERRIDE= does) and reads
// them. Notes on what was left out go to the console's notes.
MachineCapture capture_machine(Platform& p, uint32_t override_id);

}  // namespace vornax
