// The timer waits against a scripted count: the modulo-65536 difference across
// the wrap, the 16-bit doubling, the microsecond rounding, and the way the
// channel-0 count is read through its ports.
#include <gtest/gtest.h>

#include <vector>

#include "sim/pit_timer.h"
#include "tests/support/recording_platform.h"
#include "hw/timing.h"
#include "tests/support/case_name.h"

namespace vornax {
namespace {

using test::Access;

struct TickCase {
  const char* name;
  uint16_t n;
  std::vector<uint16_t> counts;  // successive readings (the last repeats)
  int expected_reads;
};

class DelayTicks : public ::testing::TestWithParam<TickCase> {};

TEST_P(DelayTicks, ReadsUntilTheCountHasDroppedByTwiceN) {
  const TickCase& c = GetParam();
  test::ScriptedTimer timer([&c](int i) { return c.counts[std::min<size_t>(i, c.counts.size() - 1)]; });
  test::RecordingPlatform rp;
  Platform p = rp.around(timer);

  delay_ticks(p, c.n);

  EXPECT_EQ(timer.reads(), c.expected_reads);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DelayTicks,
    ::testing::Values(
        TickCase{"ZeroReadsOnce", 0, {0x1234}, 1},
        // 2 x 32768 is 0 in 16 bits: no wait at all.
        TickCase{"HalfPeriodDoublesToZero", 32768, {0x1234}, 1},
        // 4 -> 0xFFFE is 6 counts elapsed, not -65530; 4 -> 0xFFFA is 10.
        TickCase{"AcrossTheWrap", 5, {0x0004, 0xFFFE, 0xFFFA}, 3},
        // Stops at the first reading that shows enough, not one later.
        TickCase{"ExactlyEnough", 3, {0x0100, 0x00FC, 0x00FA, 0x00F8}, 3},
        // A count that moved up by a little has "elapsed" almost a period.
        TickCase{"CountJumpedUp", 100, {0x0100, 0x0102}, 2}),
    test::CaseName{});

struct MicrosecondCase {
  uint16_t us;
  int ticks;
};

class DelayMicroseconds : public ::testing::TestWithParam<MicrosecondCase> {};

TEST_P(DelayMicroseconds, RoundsToTheNearestTickThenWaitsThatMany) {
  const MicrosecondCase c = GetParam();
  // A count that drops by exactly one tick per reading: n ticks take n + 1 reads.
  test::ScriptedTimer timer([](int i) { return static_cast<uint16_t>(0x8000 - 2 * i); });
  test::RecordingPlatform rp;
  Platform p = rp.around(timer);

  delay_us(p, c.us);

  EXPECT_EQ(timer.reads(), c.ticks + 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, DelayMicroseconds,
                         ::testing::Values(MicrosecondCase{100, 119},  // 100419 / 838 = 119.8 -> 119
                                           MicrosecondCase{0, 0},
                                           MicrosecondCase{2, 2},       // 2.39 ticks -> 2
                                           MicrosecondCase{3, 4},       // 3.58 ticks -> 4
                                           // 32768 ticks, cut to 16 bits and doubled: 0, no wait.
                                           MicrosecondCase{27460, 0}),
                         [](const ::testing::TestParamInfo<MicrosecondCase>& info) {
                           return std::to_string(info.param.us) + "Microseconds";
                         });

TEST(PitTimer, LatchesChannelZeroThenReadsLowAndHighByte) {
  test::AccessLog log;
  log.script = {0x34, 0x12};
  test::RecordingPorts ports(log);
  sim::PitTimer timer(ports);

  EXPECT_EQ(timer.read_count(), 0x1234);
  const std::vector<Access> expected = {
      {Access::Kind::kOut, 1, 0x43, 0x00},
      {Access::Kind::kIn, 1, 0x40, 0x34},
      {Access::Kind::kIn, 1, 0x40, 0x12},
  };
  EXPECT_EQ(log.log, expected);
}

TEST(SpinDelay, TellsTheTimerItSpun) {
  test::RecordingPlatform rp;
  spin_delay(rp.platform);
  EXPECT_EQ(rp.timer.spins(), 1);
  EXPECT_TRUE(rp.log.log.empty());  // no port, no timer reading
  EXPECT_EQ(rp.timer.reads(), 0);
}

}  // namespace
}  // namespace vornax
