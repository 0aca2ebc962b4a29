// Lanes of work paused at their waits and resumed by the scheduler: every wait
// lasts its counts from a reading taken after it began, one reading serves all
// lanes of a round, lanes go on in lane order, conditions hold lanes back, a
// wait that gives way lets the others go first, and an exception ends the
// run; a run of one lane is the busy wait.
#include "hw/wait_scheduler.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/recording_platform.h"
#include "hw/timing.h"

namespace vornax {
namespace {

// The count drops by 3 per reading (a reading costs about 1.5 ticks) and
// starts just above the wrap, so waits cross it.
constexpr uint16_t kFirstCount = 0x0020;
constexpr uint16_t kCountsPerReading = 3;
uint16_t count_at(int reading) { return static_cast<uint16_t>(kFirstCount - kCountsPerReading * reading); }

struct WaitRecord {
  uint16_t ticks;
  int first_reading_after_pause;  // index of the next reading when the lane paused
  int readings_at_resume;         // readings taken when the lane went on
};

struct Rig {
  test::ScriptedTimer timer{count_at};
  WaitScheduler scheduler{timer};
  std::vector<std::string> events;
};

Task<> waiting_lane(Rig* rig, int lane, std::vector<uint16_t> waits, std::vector<WaitRecord>* log) {
  for (uint16_t ticks : waits) {
    const int before = rig->timer.reads();
    co_await rig->scheduler.wait(ticks);
    log->push_back({ticks, before, rig->timer.reads()});
    rig->events.push_back(std::to_string(lane));
  }
}

TEST(WaitScheduler, EveryWaitLastsItsCountsFromAReadingTakenAfterItBegan) {
  Rig rig;
  const std::vector<std::vector<uint16_t>> waits = {{1, 50, 2}, {10, 1, 1, 100}, {2, 2, 2, 2, 2}};
  std::vector<std::vector<WaitRecord>> logs(waits.size());
  std::vector<Task<>> tasks;
  for (size_t i = 0; i < waits.size(); ++i) tasks.push_back(waiting_lane(&rig, static_cast<int>(i), waits[i], &logs[i]));
  rig.scheduler.run(tasks);

  for (size_t i = 0; i < waits.size(); ++i) {
    ASSERT_EQ(logs[i].size(), waits[i].size()) << "lane " << i;
    for (const WaitRecord& w : logs[i]) {
      SCOPED_TRACE("lane " + std::to_string(i) + ", wait of " + std::to_string(w.ticks));
      const int start = w.first_reading_after_pause;
      const int last = w.readings_at_resume - 1;
      ASSERT_GE(last, start);
      EXPECT_TRUE(counts_elapsed(count_at(start), count_at(last), ticks_to_counts(w.ticks)));
      // ...and it went on at the first reading that showed it, not later.
      if (last > start) {
        EXPECT_FALSE(counts_elapsed(count_at(start), count_at(last - 1), ticks_to_counts(w.ticks)));
      }
    }
  }
  EXPECT_EQ(rig.scheduler.readings(), static_cast<uint64_t>(rig.timer.reads()));
  // The run's clock is every count the timer dropped, across its wrap.
  EXPECT_EQ(rig.scheduler.clock(), uint64_t{kCountsPerReading} * (rig.scheduler.readings() - 1));
}

TEST(WaitScheduler, OneReadingServesEveryLaneAndLanesGoOnInLaneOrder) {
  Rig rig;
  constexpr int kLanes = 8, kWaits = 20;
  std::vector<std::vector<WaitRecord>> logs(kLanes);
  std::vector<Task<>> tasks;
  for (int i = 0; i < kLanes; ++i)
    tasks.push_back(waiting_lane(&rig, i, std::vector<uint16_t>(kWaits, 1), &logs[static_cast<size_t>(i)]));
  rig.scheduler.run(tasks);

  // One lane alone needs two readings per one-tick wait here; eight lanes in
  // step need no more.
  EXPECT_LE(rig.timer.reads(), 2 * kWaits + 1);
  std::string order;
  for (int i = 0; i < kLanes; ++i) order += std::to_string(i);
  for (int w = 0; w < kWaits; ++w) {
    std::string round;
    for (int i = 0; i < kLanes; ++i) round += rig.events[static_cast<size_t>(w * kLanes + i)];
    EXPECT_EQ(round, order) << "round " << w;
  }
}

struct FlagSet {
  const bool* flag;
  bool holds() const { return *flag; }
};

Task<> setter(Rig* rig, bool* flag) {
  co_await rig->scheduler.wait(30);
  rig->events.push_back("set");
  *flag = true;
  co_await rig->scheduler.wait(30);
  rig->events.push_back("setter done");
}

Task<> follower(Rig* rig, const bool* flag) {
  rig->events.push_back("follower waits");
  co_await rig->scheduler.until(FlagSet{flag});
  rig->events.push_back("follower goes on");
}

TEST(WaitScheduler, AConditionHoldsALaneUntilAnEarlierLaneMeetsIt) {
  Rig rig;
  bool flag = false;
  std::vector<Task<>> tasks;
  tasks.push_back(setter(&rig, &flag));
  tasks.push_back(follower(&rig, &flag));
  rig.scheduler.run(tasks);
  EXPECT_EQ(rig.events, (std::vector<std::string>{"follower waits", "set", "follower goes on", "setter done"}));
}

bool flag_set(const void* flag) { return *static_cast<const bool*>(flag); }

// Waits until `may_end` holds and the wait is over, then notes the readings
// taken by then.
Task<> giving_way(Rig* rig, const bool* may_end, int* went_at) {
  co_await rig->scheduler.wait_giving_way(2, Condition{&flag_set, may_end});
  *went_at = rig->timer.reads();
}

// One-tick waits; the flag is set after the fourth. Each notes the readings
// taken when it went on.
Task<> busy_lane(Rig* rig, bool* flag, std::vector<int>* went_at) {
  for (int i = 0; i < 8; ++i) {
    co_await rig->scheduler.wait(1);
    went_at->push_back(rig->timer.reads());
    if (i == 3) *flag = true;
  }
}

TEST(WaitScheduler, AWaitThatGivesWayGoesOnWhenItMayEndInARoundNobodyElseWent) {
  Rig rig;
  bool flag = false;
  int gave_way_until = 0;
  std::vector<int> busy_went;
  std::vector<Task<>> tasks;
  tasks.push_back(giving_way(&rig, &flag, &gave_way_until));
  tasks.push_back(busy_lane(&rig, &flag, &busy_went));
  rig.scheduler.run(tasks);

  ASSERT_EQ(busy_went.size(), 8u);
  EXPECT_GT(gave_way_until, busy_went[3]);  // not before it may end...
  for (int reading : busy_went) EXPECT_NE(reading, gave_way_until);  // ...nor in a round the other lane went
  EXPECT_LT(gave_way_until, busy_went.back());  // but not held back to the end either
}

Task<> failing(Rig* rig) {
  co_await rig->scheduler.wait(5);
  throw std::runtime_error("part fault");
}

TEST(WaitScheduler, AnExceptionInALaneEndsTheRun) {
  Rig rig;
  std::vector<WaitRecord> log;
  std::vector<Task<>> tasks;
  tasks.push_back(waiting_lane(&rig, 0, std::vector<uint16_t>(1000, 10), &log));
  tasks.push_back(failing(&rig));
  EXPECT_THROW(rig.scheduler.run(tasks), std::runtime_error);
  EXPECT_LT(log.size(), 1000u);
}

Task<int> waits_and_gives_way(Rig* rig, const bool* never) {
  co_await rig->scheduler.wait(1);
  co_await rig->scheduler.wait_giving_way(1, Condition{&flag_set, never});
  co_return 7;
}

TEST(WaitScheduler, ARunOfOneLaneIsTheBusyWait) {
  Rig rig;
  const bool never = false;
  // Each one-tick wait is a start reading and one more (3 counts >= 2), as
  // the busy wait takes them; with nobody to give way to, the second wait's
  // condition holds nothing back.
  EXPECT_EQ(rig.scheduler.run_alone(waits_and_gives_way(&rig, &never)), 7);
  test::RecordingPlatform rp;
  test::ScriptedTimer timer{count_at};
  Platform busy = rp.around(timer);
  delay_ticks(busy, 1);
  delay_ticks(busy, 1);
  EXPECT_EQ(rig.timer.reads(), timer.reads());
  EXPECT_EQ(rig.timer.reads(), 4);
  // A lane that waits on a condition nobody can meet is refused, not left hanging.
  EXPECT_THROW(rig.scheduler.run_alone(follower(&rig, &never)), std::logic_error);
}

}  // namespace
}  // namespace vornax
