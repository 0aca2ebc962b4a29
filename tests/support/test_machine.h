// A simulated PC with the test console and calendar: what tests, benchmarks
// and fuzz targets run the utility on.
#pragma once

#include "programs/vornax-sim/sim_machine.h"
#include "tests/support/test_calendar.h"
#include "tests/support/test_console.h"

namespace vornax::test {

struct TestMachine {
  explicit TestMachine(const sim::MachineConfig& config = {}, TestConsole::Keep keep = TestConsole::Keep::kEverything)
      : console(keep), machine(config, console, calendar) {}
  Platform& platform() { return machine.platform(); }

  TestConsole console;
  TestCalendar calendar;
  sim::SimMachine machine;
};

}  // namespace vornax::test
