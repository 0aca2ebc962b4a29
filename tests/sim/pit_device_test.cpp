// The simulated timer's channel 0: the count from the virtual clock, the
// counter latch, and what it counts as misuse.
#include <gtest/gtest.h>

#include <functional>

#include "sim/pit_device.h"

namespace vornax::sim {
namespace {

constexpr uint64_t kTick = 838;

// Latches the count through port 0x43, then takes it from port 0x40, low byte first. The two reads
// stay separate statements because the operands of | have no fixed order of evaluation, and
// swapped bytes would give a wrong count.
uint16_t latch_and_read(PitDevice& pit) {
  pit.io_write(0x43, 0x00, 1);
  const uint32_t low = pit.io_read(0x40, 1);
  const uint32_t high = pit.io_read(0x40, 1);
  return static_cast<uint16_t>(high << 8 | low);
}

TEST(PitDevice, CountDropsByTwoPerTickAndWrapsFromTwoToZero) {
  VirtualClock clock;
  PitDevice pit(clock);
  struct { uint64_t at_ns; uint16_t count; } cases[] = {
      {0, 0x0000},
      {kTick - 1, 0x0000},
      {kTick, 0xFFFE},
      {kTick * 32767, 0x0002},
      {kTick * 32768, 0x0000},  // one period: 32768 ticks
      {kTick * 32769, 0xFFFE},
  };
  for (const auto& c : cases) {
    // advance() takes a step, not a time, so the rows must stay in ascending order: an earlier
    // at_ns would wrap the unsigned difference.
    clock.advance(c.at_ns - clock.now_ns());
    EXPECT_EQ(latch_and_read(pit), c.count) << "at " << c.at_ns << " ns";
  }
  EXPECT_EQ(pit.violations().count(), 0u);
}

TEST(PitDevice, LatchFreezesTheCountUntilBothBytesAreRead) {
  VirtualClock clock;
  PitDevice pit(clock, 0x1000);
  pit.io_write(0x43, 0x00, 1);
  clock.advance(10 * kTick);
  // Ten ticks on, the live count is 0x1000 - 20 = 0x0FEC. The latched 0x1000 gives 0x00 and then
  // 0x10, where live bytes would be 0xEC and 0x0F.
  EXPECT_EQ(pit.io_read(0x40, 1), 0x00u);
  clock.advance(kTick);
  EXPECT_EQ(pit.io_read(0x40, 1), 0x10u);
  EXPECT_EQ(pit.state(), PitDevice::State::kFree);
  EXPECT_EQ(latch_and_read(pit), 0x1000 - 2 * 11);
  EXPECT_EQ(pit.violations().count(), 0u);
}

TEST(PitDevice, CountsEverythingButTheLatchAndItsTwoReadsAsViolations) {
  struct Case {
    const char* what;
    std::function<void(PitDevice&)> act;
  } cases[] = {
      {"programming channel 0's mode", [](PitDevice& p) { p.io_write(0x43, 0x36, 1); }},
      {"writing a count", [](PitDevice& p) { p.io_write(0x40, 0x00, 1); }},
      {"reading without a latch", [](PitDevice& p) { p.io_read(0x40, 1); }},
      {"latching twice", [](PitDevice& p) { p.io_write(0x43, 0x00, 1); p.io_write(0x43, 0x00, 1); }},
      {"reading the command port", [](PitDevice& p) { p.io_read(0x43, 1); }},
      {"a word access", [](PitDevice& p) { p.io_read(0x40, 2); }},
  };
  for (const Case& c : cases) {
    // Each row gets a new device, so the count of 1 is that row's alone; in the double latch only
    // the second command counts.
    VirtualClock clock;
    PitDevice pit(clock);
    c.act(pit);
    EXPECT_EQ(pit.violations().count(), 1u) << c.what;
  }
}

}  // namespace
}  // namespace vornax::sim
