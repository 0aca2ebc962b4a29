// The rounds of the side-by-side run: one timer reading, then every lane whose
// wait is over (or whose condition holds) goes on, in lane order.
#include "hw/wait_scheduler.h"

#include <stdexcept>

#include "hw/timing.h"

namespace vornax {
namespace {

// How early, before the end of the shortest programming cycle a lane has seen,
// its polls start again (200 ticks, about 170 us): a cycle a little shorter
// than the last costs no more than this, one much shorter is learnt from.
constexpr uint32_t kEarlyPollCounts = 400;

}  // namespace

WaitScheduler::Lane& WaitScheduler::running_lane() { return lanes_.at(running_); }

void WaitScheduler::pause_for_counts(std::coroutine_handle<> lane, uint16_t counts, bool poll) {
  Lane& l = running_lane();
  l.poll = poll;
  l.polled = l.polled || poll;
  if (!poll) {
    end_busy(l);
  } else if (!l.busy) {
    l.busy = true;
    l.busy_counts = 0;
  }
  l.pause = Pause::kCounts;
  l.resume_at = lane;
  l.target = counts;
  l.started = false;
}

void WaitScheduler::pause_until(std::coroutine_handle<> lane, Condition ready) {
  Lane& l = running_lane();
  l.pause = Pause::kCondition;
  end_busy(l);
  l.resume_at = lane;
  l.ready = ready;
}

void WaitScheduler::end_busy(Lane& l) {
  if (!l.busy) return;
  l.busy = false;
  if (l.busy_counts < l.shortest_busy) l.shortest_busy = l.busy_counts;
}

bool WaitScheduler::poll_is_early(const Lane& l) const {
  return l.shortest_busy != kUnknown && l.busy_counts + kEarlyPollCounts < l.shortest_busy;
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
  if (tasks[index].done()) tasks[index].result();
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
  for (size_t i = 0; i < tasks.size(); ++i) {
    lanes_[i].resume_at = tasks[i].handle();
    resume_lane(tasks, i);
  }
  uint16_t last = 0;
  for (;;) {
    bool any_paused = false, any_timed = false;
    for (const Lane& l : lanes_) {
      any_paused = any_paused || l.pause != Pause::kNone;
      any_timed = any_timed || l.pause == Pause::kCounts;
    }
    if (!any_paused) return;

    uint16_t now = 0;
    if (any_timed) {
      now = timer_.read_count();
      // The count drops; summed round by round, busy times survive its wrap.
      if (readings_ != 0)
        for (Lane& l : lanes_)
          if (l.busy) l.busy_counts += static_cast<uint16_t>(last - now);
      last = now;
      ++readings_;
    }
    bool any_went = false;
    std::vector<size_t>& polls = due_polls_;
    polls.clear();
    for (size_t i = 0; i < lanes_.size(); ++i) {
      if (!lane_can_go(lanes_[i], any_timed, now)) continue;
      if (lanes_[i].pause == Pause::kCounts && lanes_[i].poll) {
        if (!poll_is_early(lanes_[i])) polls.push_back(i);
        continue;
      }
      any_went = true;
      resume_lane(tasks, i);
    }
    if (!any_went) {
      for (size_t i : polls) resume_lane(tasks, i);
      any_went = !polls.empty();
    }
    // Lanes only ever wait for earlier lanes, and the earliest unfinished lane
    // never waits on a condition: with no timed wait left, someone must go.
    if (!any_timed && !any_went) throw std::logic_error("WaitScheduler: every lane waits on another");
  }
}

bool TickWait::await_ready() {
  if (scheduler != nullptr) return false;
  delay_ticks(platform, ticks);
  return true;
}

void TickWait::await_suspend(std::coroutine_handle<> lane) {
  scheduler->pause_for_counts(lane, ticks_to_counts(ticks), poll);
}

}  // namespace vornax
