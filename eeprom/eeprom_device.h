// One adapter's serial EEPROM as the protocol drives it: the machine it sits
// in, its control register, how that register is reached and the part's size.
// Every line change and every wait of the protocol goes through here, so the
// pacing of one part is decided in one place: busy waits on the timer, or,
// with a scheduler, pauses while other parts' lines are driven.
#pragma once

#include <cstdint>

#include "hw/access_mode.h"
#include "hw/register_access.h"
#include "hw/timing.h"
#include "hw/wait_scheduler.h"
#include "platform/platform.h"

namespace vornax {

struct EepromDevice {
  Platform& platform;
  uint32_t reg = 0;    // the EEPROM control register: a port or a physical address
  int16_t words = 0;   // size in words; size detection does not use it
  AccessMode mode = 0;
  // The scheduler that runs this part's work beside other parts' work, if
  // any: the waits then pause the work instead of busy waiting.
  WaitScheduler* scheduler = nullptr;

  // The register's lines, read or written as one access of the register's width.
  uint32_t read_lines() const { return reg_read(platform, reg, mode); }
  void write_lines(uint32_t value) const { reg_write(platform, reg, value, mode); }

  // A wait counted on the PC timer (ticks of 838 ns), to be co_awaited.
  TickWait wait_ticks(uint16_t ticks) const { return TickWait{platform, scheduler, ticks}; }
  // The same before a poll of the part's status; beside other parts' work it
  // may last longer, so a poll never holds up another part's line changes.
  TickWait wait_to_poll(uint16_t ticks) const { return TickWait{platform, scheduler, ticks, true}; }
  // The CPU-paced wait that size detection's data phase uses.
  void spin() const { spin_delay(platform); }
};

}  // namespace vornax
