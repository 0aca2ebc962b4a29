// A part's ready polls beside other lanes: the first programming cycle is
// polled as the protocol asks; later cycles hold their polls back until the
// shortest cycle so far is nearly over. A run of one lane never holds them.
#include "eeprom/part_pacing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/recording_platform.h"
#include "tests/support/case_name.h"

namespace vornax {
namespace {

constexpr uint64_t kCycleCounts = 3000;      // how long the part takes to program, in counts
constexpr uint64_t kEarlyPollCounts = 400;   // how early before the shortest cycle polls start again

// The clock, at each cycle's first poll, counted from the cycle's start.
Task<> programming_cycles(WaitScheduler* scheduler, std::vector<uint64_t>* first_poll) {
  PartPacing pacing(*scheduler);
  for (int cycle = 0; cycle < 2; ++cycle) {
    pacing.cycle_begins();
    const uint64_t start = scheduler->clock();
    bool first = true;
    for (;;) {
      co_await pacing.wait_to_poll(1);
      if (first) first_poll->push_back(scheduler->clock() - start);
      first = false;
      if (scheduler->clock() - start >= kCycleCounts) break;  // the part shows ready
    }
    pacing.cycle_ends();
    co_await pacing.wait(50);  // the select pulse before the next command
  }
}

Task<> other_lane(WaitScheduler* scheduler) { co_await scheduler->wait(20000); }

struct Case {
  const char* name;
  int lanes;
  bool second_cycle_held;
};

class PartPacingTest : public testing::TestWithParam<Case> {};

TEST_P(PartPacingTest, PollsOfALaterCycleWaitForTheShortestCycleSoFar) {
  test::ScriptedTimer timer{[](int reading) { return static_cast<uint16_t>(-3 * reading); }};
  WaitScheduler scheduler(timer);
  std::vector<uint64_t> first_poll;
  std::vector<Task<>> tasks;
  tasks.push_back(programming_cycles(&scheduler, &first_poll));
  if (GetParam().lanes > 1) tasks.push_back(other_lane(&scheduler));
  scheduler.run(tasks);

  ASSERT_EQ(first_poll.size(), 2u);
  EXPECT_LE(first_poll[0], 6u);  // the wait's own two counts, at three counts a reading
  if (GetParam().second_cycle_held) {
    EXPECT_GE(first_poll[1], kCycleCounts - kEarlyPollCounts);
    EXPECT_LE(first_poll[1], kCycleCounts - kEarlyPollCounts + 5);  // the first reading that shows it
  } else {
    EXPECT_LE(first_poll[1], 6u);
  }
}

INSTANTIATE_TEST_SUITE_P(Lanes, PartPacingTest,
                         testing::Values(Case{"AloneInTheRun", 1, false}, Case{"BesideAnotherLane", 2, true}),
                         test::CaseName{});

}  // namespace
}  // namespace vornax
