// The waits on the simulated timer, measured with the virtual clock.
#include <gtest/gtest.h>

#include "hw/timing.h"
#include "tests/support/test_machine.h"

namespace vornax {
namespace {

constexpr uint64_t kTick = 838;

// Port accesses nearly free, so a wait's length is set by the timer alone.
sim::MachineConfig fast_ports(uint16_t pit_start_count = 0) {
  sim::MachineConfig config;
  config.costs.port_ns = 1;
  config.pit_start_count = pit_start_count;
  return config;
}

uint64_t ticks_waited(test::TestMachine& t, const std::function<void(Platform&)>& wait) {
  const uint64_t start = t.machine.clock().now_ns();
  wait(t.platform());
  return t.machine.clock().now_ns() / kTick - start / kTick;
}

TEST(TimingOnSim, DelayUs100WaitsOneHundredNineteenTicks) {
  test::TestMachine t(fast_ports());
  EXPECT_EQ(ticks_waited(t, [](Platform& p) { delay_us(p, 100); }), 119u);
  EXPECT_EQ(t.machine.violations(), 0u);
}

TEST(TimingOnSim, DelayAcrossTheCountsWrapWaitsItsTicks) {
  test::TestMachine t(fast_ports(0x0010));  // wraps after 8 ticks
  EXPECT_EQ(ticks_waited(t, [](Platform& p) { delay_ticks(p, 20); }), 20u);
}

TEST(TimingOnSim, DelayTicksZeroReadsTheTimerOnce) {
  test::TestMachine t;
  delay_ticks(t.platform(), 0);
  EXPECT_EQ(t.machine.pit().latches(), 1u);
}

TEST(TimingOnSim, SpinDelayCostsItsVirtualTime) {
  test::TestMachine t;
  const uint64_t start = t.machine.clock().now_ns();
  spin_delay(t.platform());
  EXPECT_EQ(t.machine.clock().now_ns() - start, t.machine.bus().costs().spin_ns);
}

}  // namespace
}  // namespace vornax
