// Runs the EEPROM work of several adapters side by side on one processor and
// one timer. Each adapter's work is a task (its lane) that pauses at its
// waits; the scheduler owns the timer and, round after round, takes ONE
// reading of the count, which starts the waits begun since the last round and
// tells which waits are over; those lanes go on, in lane order, to their next
// wait. A reading costs more than the shortest wait, so one reading shared by
// every waiting lane is what lets eight parts fit into the waits of one.
//
// Every wait of a lane starts at a reading taken after the lane paused, and
// ends at a reading that shows the whole count dropped, so it lasts at least
// as long as the busy wait it stands for; nothing runs between a lane's own
// steps but other lanes' steps, so each lane's line changes keep their order.
// Nothing runs on another thread.
#pragma once

#include <coroutine>
#include <cstdint>
#include <span>
#include <vector>

#include "common/task.h"
#include "platform/platform.h"

namespace vornax {

// A condition the scheduler asks about once a round: a plain function of a
// subject, so that the awaiters holding it stay trivially destructible.
struct Condition {
  bool (*holds)(const void* subject) = nullptr;
  const void* subject = nullptr;
  bool operator()() const { return holds(subject); }
};

class WaitScheduler {
 public:
  explicit WaitScheduler(TimerSource& timer) : timer_(timer) {}
  WaitScheduler(const WaitScheduler&) = delete;
  WaitScheduler& operator=(const WaitScheduler&) = delete;

  // Runs every task to its end; task i is lane i. An exception in a lane ends
  // the whole run with it.
  void run(std::span<Task<>> tasks);

  // Pauses the running lane until the count has dropped by `counts`
  // (ticks_to_counts of the wait) from a reading taken after this call. A
  // poll's wait is a lower bound that may stretch: once over, the lane goes
  // on only in a round in which no lane drove its lines, so polls never
  // take the bus from lanes that have line changes to make, and not before
  // the part's shortest programming cycle so far is nearly over.
  void pause_for_counts(std::coroutine_handle<> lane, uint16_t counts, bool poll = false);
  // Pauses the running lane until `ready` holds; it is asked once a round.
  void pause_until(std::coroutine_handle<> lane, Condition ready);

  // Whether lane `index` has paused before a poll yet (its part is busy).
  bool lane_has_polled(size_t index) const { return lanes_.at(index).polled; }

  // Timer readings taken so far (one per round).
  uint64_t readings() const { return readings_; }

 private:
  enum class Pause { kNone, kCounts, kCondition };
  struct Lane {
    Pause pause = Pause::kNone;
    std::coroutine_handle<> resume_at;
    uint16_t target = 0;   // counts the wait needs
    uint16_t start = 0;    // the reading that started it
    bool started = false;  // whether a reading has started it yet
    bool poll = false;     // the wait before a poll
    bool polled = false;   // the lane has waited before a poll
    Condition ready;
    // The part's programming cycles, in counts from the lane's first poll
    // of a cycle: polls long before the shortest cycle seen only take the bus.
    bool busy = false;               // the lane polls a programming part
    uint32_t busy_counts = 0;        // counts since this cycle's first poll
    uint32_t shortest_busy = kUnknown;
  };
  static constexpr uint32_t kUnknown = UINT32_MAX;

  void end_busy(Lane& l);
  bool poll_is_early(const Lane& l) const;

  Lane& running_lane();
  void resume_lane(std::span<Task<>> tasks, size_t index);
  bool lane_can_go(Lane& lane, bool have_reading, uint16_t now);

  TimerSource& timer_;
  std::vector<Lane> lanes_;
  std::vector<size_t> due_polls_;  // polls whose wait is over, this round
  size_t running_ = 0;
  uint64_t readings_ = 0;
};

// co_await-able waits. With no scheduler they are the plain busy waits and
// never pause: a sequential run keeps its exact timing.
struct TickWait {
  Platform& platform;
  WaitScheduler* scheduler;
  uint16_t ticks;
  bool poll = false;  // the wait before polling a status; it may stretch

  bool await_ready();
  void await_suspend(std::coroutine_handle<> lane);
  void await_resume() const noexcept {}
};

// Pauses until query.holds(); Query is a small value type. The awaiter lives
// in the awaiting coroutine's frame while the lane waits, and the scheduler
// asks it there.
template <typename Query>
struct Until {
  WaitScheduler* scheduler;
  Query query;

  bool await_ready() const { return scheduler == nullptr || query.holds(); }
  void await_suspend(std::coroutine_handle<> lane) { scheduler->pause_until(lane, Condition{&ask, this}); }
  void await_resume() const noexcept {}

 private:
  static bool ask(const void* self) { return static_cast<const Until*>(self)->query.holds(); }
};

}  // namespace vornax
