// Drivers left unbound by a run that could not bind them again (killed with
// SIGKILL, by the OOM killer): found by the run's record in /run when its
// process no longer runs, and bound again before this run touches anything:
// first the EEPROM lines at rest through the recorded route (a killed run may
// have left the part selected, and the driver's probe would read garbage),
// then the command register as recorded, then the driver. What is bound again
// is told on standard error, and the record removed. A record whose process
// still runs is left alone, and its functions are not touched.
#pragma once

#include <string>

#include "platform/linux/linux_system.h"
#include "platform/linux/port_instructions.h"
#include "platform/linux/unbind_record.h"

namespace vornax {

struct RebindOutcome {
  int bound_again = 0;    // drivers bound again
  int not_bound = 0;      // drivers the kernel would not bind again (told with the command to do it by hand)
  int still_running = 0;  // records of runs that go on
};

// `tell_all` also tells what was left alone and when there was nothing to do
// (vornax --rebind); otherwise only what was done is told.
RebindOutcome rebind_left_drivers(LinuxSystem& sys, PortInstructions& cpu, bool tell_all,
                                  const std::string& directory = kUnbindRecordDirectory);

}  // namespace vornax
