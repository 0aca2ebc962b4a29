// The simulated keyboard controller: input buffer timing, the output-port
// command that opens A20, a stuck controller and lost bytes.
#include <gtest/gtest.h>

#include "sim/kbc_device.h"
#include "sim/sim_fault.h"

namespace vornax::sim {
namespace {

constexpr uint8_t kInputFull = 0x02;

// The clock and the costs are declared before the controller because members are built in that
// order and its constructor takes both. Advancing `clock` is what moves the controller on.
struct Kbc {
  explicit Kbc(bool stuck = false) : kbc(clock, costs, stuck, false) {}
  uint8_t status() { return static_cast<uint8_t>(kbc.io_read(0x64, 1)); }
  VirtualClock clock;
  AccessCosts costs;
  KeyboardController kbc;
};

TEST(KeyboardController, OpensA20WhenItTakesD1ThenAnOutputPortWithBitOne) {
  Kbc k;
  EXPECT_FALSE(k.kbc.a20_enabled());
  EXPECT_EQ(k.status() & kInputFull, 0);

  k.kbc.io_write(0x64, 0xD1, 1);
  EXPECT_NE(k.status() & kInputFull, 0);
  // Checks the exact boundary: one nanosecond short of kbc_accept_ns the byte is still in the
  // buffer, and at kbc_accept_ns it has been taken.
  k.clock.advance(k.costs.kbc_accept_ns - 1);
  EXPECT_NE(k.status() & kInputFull, 0);  // still busy
  k.clock.advance(1);
  EXPECT_EQ(k.status() & kInputFull, 0);
  EXPECT_EQ(k.kbc.state(), KeyboardController::State::kAwaitingOutputPort);

  k.kbc.io_write(0x60, 0xDF, 1);
  EXPECT_FALSE(k.kbc.a20_enabled());  // not taken yet
  k.clock.advance(k.costs.kbc_accept_ns);
  EXPECT_TRUE(k.kbc.a20_enabled());
  EXPECT_EQ(k.kbc.output_port(), 0xDF);
  EXPECT_EQ(k.kbc.violations().count(), 0u);
}

TEST(KeyboardController, StuckControllerNeverEmptiesItsBufferAndLosesFurtherBytes) {
  Kbc k(/*stuck=*/true);
  EXPECT_NE(k.status() & kInputFull, 0);
  k.kbc.io_write(0x64, 0xD1, 1);
  // A full simulated second changes nothing, so the buffer is not merely slow to empty.
  k.clock.advance(1'000'000'000);
  EXPECT_NE(k.status() & kInputFull, 0);
  k.kbc.io_write(0x60, 0xDF, 1);
  EXPECT_FALSE(k.kbc.a20_enabled());
  EXPECT_EQ(k.kbc.violations().count(), 2u);  // both bytes were lost
}

TEST(KeyboardController, OutputPortWithTheResetLineLowResetsTheMachine) {
  Kbc k;
  k.kbc.io_write(0x64, 0xD1, 1);
  k.clock.advance(k.costs.kbc_accept_ns);
  // 0xDE is 0xDF with bit 0, the reset line, cleared. The write and the clock advance pass
  // quietly; the fault comes when the controller's state is next asked for, so only that call is
  // expected to throw.
  k.kbc.io_write(0x60, 0xDE, 1);
  k.clock.advance(k.costs.kbc_accept_ns);
  EXPECT_THROW(k.kbc.a20_enabled(), Fault);
}

}  // namespace
}  // namespace vornax::sim
