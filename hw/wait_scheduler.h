// Runs pieces of work that wait on the PC timer, several at once on one
// processor and one timer. A lane is one piece of work of a run: a task that
// pauses at its waits and that the scheduler resumes. Round after round the
// scheduler takes ONE reading of the count, which starts the waits begun
// since the last round and tells which waits are over; those lanes go on, in
// lane order, to their next wait. A reading costs more than the shortest
// wait, so one reading shared by every waiting lane is what lets the work of
// several lanes fit into the waits of one.
//
// Every wait of a lane starts at a reading taken after the lane paused, and
// ends at a reading that shows the whole count dropped, so it lasts at least
// as long as the busy wait it stands for; nothing runs between a lane's own
// steps but other lanes' steps, so each lane's accesses keep their order.
// A lane that is the only one left waits in place, reading the timer until
// its wait is over: a run of one lane is the plain busy-waiting run, with the
// same readings and the same timing. Nothing runs on another thread.
#pragma once

#include <coroutine>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/task.h"
#include "hw/timing.h"
#include "platform/platform.h"

namespace vornax {

// A question the scheduler asks about a paused lane: a plain function of a
// subject, so that the awaiters holding it stay trivially destructible.
struct Condition {
  bool (*holds)(const void* subject) = nullptr;
  const void* subject = nullptr;
  bool operator()() const { return holds(subject); }
};

class WaitScheduler {
 public:
  struct TickWait;
  template <typename Query>
  struct Until;

  explicit WaitScheduler(TimerSource& timer) : timer_(timer) {}
  WaitScheduler(const WaitScheduler&) = delete;
  WaitScheduler& operator=(const WaitScheduler&) = delete;

  // Runs every task to its end; task i is lane i. An exception in a lane ends
  // the whole run with it.
  void run(std::span<Task<>> tasks);
  // A run of one lane, which gives the task's result.
  template <typename T>
  T run_alone(Task<T> task);

  // A wait of the running lane, to be co_awaited: it lasts until the count
  // has dropped by ticks_to_counts(ticks) from a reading taken after the lane
  // paused.
  TickWait wait(uint16_t ticks) { return TickWait{*this, ticks_to_counts(ticks), {}}; }
  // The same for a wait that gives way to the other lanes: once over, the
  // lane goes on only in a round in which no other lane went, and only when
  // `may_end` holds; so it never takes the bus from lanes with accesses to
  // make. A run of one lane has nobody to give way to: there it is a wait.
  TickWait wait_giving_way(uint16_t ticks, Condition may_end) {
    return TickWait{*this, ticks_to_counts(ticks), may_end};
  }
  // Pauses the running lane until query.holds(); it is asked once a round.
  template <typename Query>
  Until<Query> until(Query query) {
    return Until<Query>{*this, query};
  }

  // Lanes of the run going on or last run.
  size_t lanes() const { return lanes_.size(); }
  // Counts the timer has dropped over the run's readings so far: a clock of
  // the run, in counts, that runs on across the count's wrap.
  uint64_t clock() const { return clock_; }
  // Timer readings of the run so far (one per round).
  uint64_t readings() const { return readings_; }

 private:
  enum class Pause { kNone, kCounts, kCondition };
  struct Lane {
    Pause pause = Pause::kNone;
    std::coroutine_handle<> resume_at;
    uint16_t target = 0;     // counts the wait needs
    uint16_t start = 0;      // the reading that started it
    bool started = false;    // whether a reading has started it yet
    bool gives_way = false;  // a wait that gives way to other lanes
    Condition ready;         // kCondition: when to go on; gives_way: when the wait may end
  };

  uint16_t take_reading();
  bool wait_in_place(uint16_t counts, const Condition* may_end);
  void pause_for_counts(std::coroutine_handle<> lane, uint16_t counts, const Condition* may_end);
  void pause_until(std::coroutine_handle<> lane, Condition ready);
  void resume_lane(std::span<Task<>> tasks, size_t index);
  bool lane_can_go(Lane& lane, bool have_reading, uint16_t now);

  TimerSource& timer_;
  std::vector<Lane> lanes_;
  std::vector<size_t> due_to_give_way_;  // waits over that give way, this round
  size_t running_ = 0;
  size_t unfinished_ = 0;  // lanes whose task has not ended
  uint64_t readings_ = 0;
  uint64_t clock_ = 0;
  uint16_t last_reading_ = 0;

 public:
  // co_await-able waits. A lane that is the only one left never pauses.
  struct TickWait {
    WaitScheduler& scheduler;
    uint16_t counts;
    Condition may_end;  // a wait that gives way, when set
    bool await_ready() { return scheduler.wait_in_place(counts, may_end.holds ? &may_end : nullptr); }
    void await_suspend(std::coroutine_handle<> lane) {
      scheduler.pause_for_counts(lane, counts, may_end.holds ? &may_end : nullptr);
    }
    void await_resume() const noexcept {}
  };

  // Query is a small value type. The awaiter lives in the awaiting
  // coroutine's frame while the lane waits, and the scheduler asks it there.
  template <typename Query>
  struct Until {
    WaitScheduler& scheduler;
    Query query;

    bool await_ready() const { return query.holds(); }
    void await_suspend(std::coroutine_handle<> lane) { scheduler.pause_until(lane, Condition{&ask, this}); }
    void await_resume() const noexcept {}

   private:
    static bool ask(const void* self) { return static_cast<const Until*>(self)->query.holds(); }
  };
};

namespace wait_detail {
template <typename T>
Task<> keep_result(Task<T> task, std::optional<T>& result) {
  result.emplace(co_await std::move(task));
}
}  // namespace wait_detail

template <typename T>
T WaitScheduler::run_alone(Task<T> task) {
  if constexpr (std::is_void_v<T>) {
    Task<> tasks[] = {std::move(task)};
    run(tasks);
  } else {
    std::optional<T> result;
    Task<> tasks[] = {wait_detail::keep_result(std::move(task), result)};
    run(tasks);
    return std::move(*result);
  }
}

}  // namespace vornax
