// MonotonicTimer on a fake clock: the derived 16-bit down-count and its wrap,
// which readings hold, and that the waits of hw/timing.cpp on it never end
// before n x 838 ns and do not overshoot by more than their clock readings.
#include "platform/linux/monotonic_timer.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hw/timing.h"
#include "linux/fake_linux_system.h"
#include "tests/support/recording_platform.h"
#include "tests/support/case_name.h"

namespace vornax::test {
namespace {

constexpr uint64_t kTick = kTickNanoseconds;

// The clock advances by scripted steps first, then by `then` per reading.
std::function<uint64_t()> script(std::deque<uint64_t>& steps, uint64_t then) {
  return [&steps, then] {
    if (steps.empty()) return then;
    uint64_t step = steps.front();
    steps.pop_front();
    return step;
  };
}

TEST(MonotonicTimer, CountDropsTwoPerWholeTickAndWrapsIn16Bits) {
  FakeLinuxSystem sys;
  MonotonicTimer timer(sys);
  struct Reading {
    uint64_t gap_ns;  // since the previous reading; every one is a tick or more, so none holds
    uint16_t count;
  };
  const Reading readings[] = {
      {0, 0x0000},                     // the first reading sets where the count starts
      {3 * kTick + 100, 0xFFFA},       // down through zero to the top of the range
      {kTick, 0xFFF8},                 //
      {2 * kTick - 1, 0xFFF6},         // a partial tick is not counted...
      {kTick, 0xFFF4},                 // ...nor carried into the next reading
      {32768 * kTick, 0xFFF4},         // one whole period of the count: back where it was
      {0x7FFA * kTick + 837, 0x0000},  //
      {kTick, 0xFFFE},
  };
  std::deque<uint64_t> steps;
  for (const Reading& r : readings) steps.push_back(r.gap_ns);
  sys.clock_step = script(steps, 0);
  for (const Reading& r : readings) EXPECT_EQ(timer.read_count(), r.count) << "after a gap of " << r.gap_ns;
  EXPECT_EQ(sys.clock_reads, std::size(readings));
}

TEST(MonotonicTimer, HoldsOnlyAReadingThatFollowsOneWithoutADrop) {
  FakeLinuxSystem sys;
  sys.clock_step = [] { return uint64_t{10}; };
  MonotonicTimer timer(sys);
  EXPECT_EQ(timer.read_count(), 0x0000);
  uint64_t first = sys.now_ns;

  EXPECT_EQ(timer.read_count(), 0xFFFE);  // held until a whole tick after the first reading
  EXPECT_EQ(sys.now_ns, first + 840);
  EXPECT_EQ(timer.read_count(), 0xFFFE);  // right after a drop: at once
  EXPECT_EQ(sys.now_ns, first + 850);
  EXPECT_EQ(timer.read_count(), 0xFFFC);  // held again
  EXPECT_EQ(sys.now_ns, first + 850 + 840);
}

// A Platform around the timer; the waits use nothing else.
struct TimerPlatform {
  // Notes the clock when each reading returns: a wait lasts from its first
  // reading's return to its last one's.
  struct Recorder : TimerSource {
    Recorder(TimerSource& inner, FakeLinuxSystem& sys) : inner(inner), sys(sys) {}
    uint16_t read_count() override {
      uint16_t count = inner.read_count();
      returns.push_back(sys.now_ns);
      return count;
    }
    TimerSource& inner;
    FakeLinuxSystem& sys;
    std::vector<uint64_t> returns;
  };

  explicit TimerPlatform(FakeLinuxSystem& sys) : timer(sys), recorder(timer, sys) {}
  MonotonicTimer timer;
  Recorder recorder;
  RecordingPlatform unused;  // ports, memory, console, calendar and PCI
  Platform platform = unused.around(recorder);
};

struct ClockKind {
  const char* name;
  uint64_t max_step;
  std::function<std::function<uint64_t()>()> make;
};

void PrintTo(const ClockKind& clock, std::ostream* out) { *out << clock.name; }

class Waits : public ::testing::TestWithParam<ClockKind> {};

// Every wait length in use, after every kind of history a wait can meet.
TEST_P(Waits, LastAtLeastTheirTicksAndAtMostAReadingPerTickLonger) {
  const uint64_t s = GetParam().max_step;
  FakeLinuxSystem sys;
  sys.clock_step = GetParam().make();
  TimerPlatform machine(sys);
  const std::function<void()> histories[] = {
      [] {},                                           // a fresh timer, or right after a wait
      [&] { pit_read_counter(machine.platform); },     // one stray reading
      [&] { delay_ticks(machine.platform, 0); },       // an empty wait
      [&] { sys.now_ns += 5'000; },                    // the program did something else for a while
      [&] { sys.now_ns += 40 * kTick + 419; },
  };
  for (uint16_t n : {0, 1, 2, 3, 10, 50, 100, 119}) {
    for (int round = 0; round < 3; ++round) {
      for (const auto& history : histories) {
        history();
        machine.recorder.returns.clear();
        uint64_t called = sys.now_ns;
        delay_ticks(machine.platform, n);
        const std::vector<uint64_t>& r = machine.recorder.returns;
        uint64_t lasted = r.back() - r.front();
        EXPECT_GE(lasted, n * kTick) << "n=" << n;
        EXPECT_LE(lasted, n * (kTick + 2 * s) + s) << "n=" << n;
        EXPECT_LE(r.front() - called, kTick + s) << "n=" << n;  // the first reading holds a tick at most
        if (n == 0) {
          EXPECT_EQ(r.size(), 1u);
        }
      }
    }
  }
}

uint64_t lcg(uint64_t& state) {
  state = state * 6364136223846793005ull + 1442695040888963407ull;
  return state >> 33;
}

const ClockKind kClocks[] = {
    {"EveryNanosecond", 1, [] { return [] { return uint64_t{1}; }; }},
    {"FastReads", 23, [] { return [] { return uint64_t{23}; }; }},
    {"HalfTickReads", 419, [] { return [] { return uint64_t{419}; }; }},
    {"JustUnderATick", 837, [] { return [] { return uint64_t{837}; }; }},
    {"SlowerThanATick", 1000, [] { return [] { return uint64_t{1000}; }; }},
    {"JitterWithPreemption", 3000,
     [] {
       return [state = uint64_t{42}]() mutable {
         uint64_t r = lcg(state);
         return r % 97 == 0 ? uint64_t{3000} : 1 + r % 120;
       };
     }},
};

TEST(MonotonicTimerWaits, StayRightAcrossManyWrapsOfTheCount) {
  for (const ClockKind& clock : kClocks) {
    if (clock.max_step < 10) continue;  // nanosecond reads would take tens of millions of readings here
    const uint64_t s = clock.max_step;
    FakeLinuxSystem sys;
    sys.clock_step = clock.make();
    TimerPlatform machine(sys);
    uint64_t began = sys.now_ns;
    constexpr int kWaits = 700;  // 70,000 ticks: the count wraps twice
    for (int i = 0; i < kWaits; ++i) {
      machine.recorder.returns.clear();
      delay_ticks(machine.platform, 100);
      const std::vector<uint64_t>& r = machine.recorder.returns;
      ASSERT_GE(r.back() - r.front(), 100 * kTick) << clock.name << " wait " << i;
    }
    uint64_t lasted = sys.now_ns - began;
    EXPECT_GE(lasted, kWaits * 100 * kTick) << clock.name;
    EXPECT_LE(lasted, kWaits * (100 * (kTick + 2 * s) + s) + s) << clock.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Linux, Waits, ::testing::ValuesIn(kClocks),
                         CaseName{});

}  // namespace
}  // namespace vornax::test
