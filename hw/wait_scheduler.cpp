// The rounds of a run: one timer reading, then every lane whose wait is over
// (or whose condition holds) goes on, in lane order; the waits that give way
// go on after, in a round in which nobody else went.
#include "hw/wait_scheduler.h"

#include <stdexcept>

#include "hw/timing.h"

namespace vornax {

// The count drops; summed reading by reading, the clock survives its wrap.
uint16_t WaitScheduler::take_reading() {
  const uint16_t now = timer_.read_count();
  if (readings_ != 0) clock_ += static_cast<uint16_t>(last_reading_ - now);
  last_reading_ = now;
  ++readings_;
  return now;
}

// With no other lane left, the rounds of a wait would be readings and
// nothing else: they are taken here, without pausing.
bool WaitScheduler::wait_in_place(uint16_t counts, const Condition* may_end) {
  if (unfinished_ != 1) return false;
  const uint16_t start = take_reading();
  // Nothing but this loop reads the timer meanwhile: the run's clock and
  // readings are kept in locals here, and stored before anyone may ask.
  uint64_t clock = clock_;
  uint64_t readings = readings_;
  uint16_t now = start;
  for (;;) {
    if (counts_elapsed(start, now, counts)) {
      clock_ = clock;
      readings_ = readings;
      last_reading_ = now;
      if (may_end == nullptr || lanes_.size() == 1 || (*may_end)()) return true;
    }
    const uint16_t next = timer_.read_count();
    clock += static_cast<uint16_t>(now - next);
    ++readings;
    now = next;
  }
}

void WaitScheduler::pause_for_counts(std::coroutine_handle<> lane, uint16_t counts, const Condition* may_end) {
  Lane& l = lanes_.at(running_);
  l.pause = Pause::kCounts;
  l.resume_at = lane;
  l.target = counts;
  l.started = false;
  l.gives_way = may_end != nullptr && lanes_.size() > 1;
  l.ready = l.gives_way ? *may_end : Condition{};
}

void WaitScheduler::pause_until(std::coroutine_handle<> lane, Condition ready) {
  Lane& l = lanes_.at(running_);
  l.pause = Pause::kCondition;
  l.gives_way = false;
  l.resume_at = lane;
  l.ready = ready;
}

// Runs lane `index` up to its next pause or its end; a lane that ended with an
// exception hands it on here.
void WaitScheduler::resume_lane(std::span<Task<>> tasks, size_t index) {
  Lane& l = lanes_[index];
  const std::coroutine_handle<> at = l.resume_at;
  l.pause = Pause::kNone;
  l.ready = Condition{};
  running_ = index;
  at.resume();
  if (tasks[index].done()) {
    --unfinished_;
    tasks[index].result();
  }
}

bool WaitScheduler::lane_can_go(Lane& l, bool have_reading, uint16_t now) {
  switch (l.pause) {
    case Pause::kNone:
      return false;
    case Pause::kCondition:
      return l.ready();
    case Pause::kCounts:
      if (!have_reading) return false;
      // A wait starts at the first reading after the lane paused, so it never
      // counts time from before its own line change.
      if (!l.started) {
        l.start = now;
        l.started = true;
      }
      return counts_elapsed(l.start, now, l.target);
  }
  return false;
}

void WaitScheduler::run(std::span<Task<>> tasks) {
  lanes_.assign(tasks.size(), Lane{});
  unfinished_ = tasks.size();
  readings_ = 0;
  clock_ = 0;
  for (size_t i = 0; i < tasks.size(); ++i) {
    lanes_[i].resume_at = tasks[i].handle();
    resume_lane(tasks, i);
  }
  for (;;) {
    bool any_paused = false, any_timed = false;
    for (const Lane& l : lanes_) {
      any_paused = any_paused || l.pause != Pause::kNone;
      any_timed = any_timed || l.pause == Pause::kCounts;
    }
    if (!any_paused) return;

    const uint16_t now = any_timed ? take_reading() : 0;
    bool any_went = false;
    std::vector<size_t>& due = due_to_give_way_;
    due.clear();
    for (size_t i = 0; i < lanes_.size(); ++i) {
      Lane& l = lanes_[i];
      if (!lane_can_go(l, any_timed, now)) continue;
      if (l.pause == Pause::kCounts && l.gives_way) {
        if (l.ready()) due.push_back(i);
        continue;
      }
      any_went = true;
      resume_lane(tasks, i);
    }
    if (!any_went) {
      for (size_t i : due) resume_lane(tasks, i);
      any_went = !due.empty();
    }
    // Lanes only ever wait for earlier lanes, and the earliest unfinished lane
    // never waits on a condition: with no timed wait left, someone must go.
    if (!any_timed && !any_went) throw std::logic_error("WaitScheduler: every lane waits on another");
  }
}

}  // namespace vornax
