// One adapter's serial EEPROM as the protocol drives it: the machine it sits
// in, its control register, how that register is reached, the part's size and
// its pacing. Every line change and every wait of the protocol goes through
// here, so the pacing of one part is decided in one place: each wait is a
// wait of the part's lane on the wait scheduler (see eeprom/part_pacing.h).
#pragma once

#include <cstdint>

#include "eeprom/part_pacing.h"
#include "hw/access_mode.h"
#include "hw/register_access.h"
#include "hw/timing.h"
#include "platform/platform.h"

namespace vornax {

struct EepromDevice {
  Platform& platform;
  uint32_t reg = 0;    // the EEPROM control register: a port or a physical address
  int16_t words = 0;   // size in words; size detection does not use it
  AccessMode mode = 0;
  PartPacing& pacing;

  // The register's lines, read or written as one access of the register's width.
  uint32_t read_lines() const { return reg_read(platform, reg, mode); }
  void write_lines(uint32_t value) const { reg_write(platform, reg, value, mode); }

  // A wait counted on the PC timer (ticks of 838 ns), to be co_awaited.
  WaitScheduler::TickWait wait_ticks(uint16_t ticks) const { return pacing.wait(ticks); }
  // The same before a poll of the part's ready status; it gives way to other
  // parts' work, so it may last longer.
  WaitScheduler::TickWait wait_to_poll(uint16_t ticks) const { return pacing.wait_to_poll(ticks); }
  // The CPU-paced wait that size detection's data phase uses.
  void spin() const { spin_delay(platform); }
};

}  // namespace vornax
