// Lanes of work paused at their waits and resumed by the scheduler: every wait
// lasts its counts from a reading taken after it began, one reading serves all
// lanes of a round, lanes go on in lane order, conditions hold lanes back, and
// an exception ends the run; without a scheduler the waits are busy waits.
#include "hw/wait_scheduler.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "hw/recording_platform.h"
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
  test::RecordingPlatform rp;
  Platform p{rp.ports, rp.memory, timer, rp.console, rp.calendar, rp.pci};
  WaitScheduler scheduler{timer};
  WaitScheduler* waits_on = &scheduler;  // nullptr: busy waits
  std::vector<std::string> events;
};

Task<> waiting_lane(Rig* rig, int lane, std::vector<uint16_t> waits, std::vector<WaitRecord>* log) {
  for (uint16_t ticks : waits) {
    const int before = rig->timer.reads();
    co_await TickWait{rig->p, rig->waits_on, ticks};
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

Task<> setter(Rig* rig, bool* flag) {
  co_await TickWait{rig->p, &rig->scheduler, 30};
  rig->events.push_back("set");
  *flag = true;
  co_await TickWait{rig->p, &rig->scheduler, 30};
  rig->events.push_back("setter done");
}

struct FlagSet {
  const bool* flag;
  bool holds() const { return *flag; }
};

Task<> follower(Rig* rig, const bool* flag) {
  rig->events.push_back("follower waits");
  co_await Until<FlagSet>{&rig->scheduler, FlagSet{flag}};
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

Task<> failing(Rig* rig) {
  co_await TickWait{rig->p, &rig->scheduler, 5};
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

Task<> pauses_for_nobody() { co_await std::suspend_always{}; }

TEST(WaitScheduler, WithoutASchedulerAWaitIsTheBusyWaitAndNeverPauses) {
  Rig rig;
  rig.waits_on = nullptr;
  std::vector<WaitRecord> log;
  // Two one-tick waits: each is a start reading and one more (3 counts >= 2).
  run_to_end(waiting_lane(&rig, 0, {1, 1}, &log));
  EXPECT_EQ(rig.timer.reads(), 4);
  // A task that pauses with nobody to resume it is refused, not left hanging.
  EXPECT_THROW(run_to_end(pauses_for_nobody()), std::logic_error);
}

}  // namespace
}  // namespace vornax
