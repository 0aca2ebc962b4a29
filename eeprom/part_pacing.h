// How one part's protocol is paced on the wait scheduler (hw/wait_scheduler.h):
// every wait of its lines is a wait of its lane, and the polls of its ready
// status give way to other lanes. A part programs a word in a cycle of a few
// milliseconds, much the same length each time; polls long before the
// shortest cycle it has shown so far only take the bus from other parts'
// line changes, so they wait until that cycle is nearly over. A cycle a
// little shorter than the last costs a poll or two more than needed; one
// much shorter is learnt from. A run of one lane polls as the protocol asks.
#pragma once

#include <cstdint>

#include "hw/wait_scheduler.h"

namespace vornax {

class PartPacing {
 public:
  explicit PartPacing(WaitScheduler& scheduler) : scheduler_(&scheduler) {}

  WaitScheduler::TickWait wait(uint16_t ticks) const { return scheduler_->wait(ticks); }
  // The wait before a poll of the ready status, inside a programming cycle.
  WaitScheduler::TickWait wait_to_poll(uint16_t ticks) {
    return scheduler_->wait_giving_way(ticks, Condition{&poll_may_go, this});
  }
  // The ready wait's programming cycle: from its first poll until the part
  // shows ready or the polls give up.
  void cycle_begins();
  void cycle_ends();
  // Whether the part has begun a programming cycle yet.
  bool has_programmed() const { return programmed_; }

 private:
  static constexpr uint64_t kUnknown = UINT64_MAX;
  static bool poll_may_go(const void* self);

  WaitScheduler* scheduler_;
  bool programmed_ = false;
  uint64_t cycle_start_ = 0;            // the scheduler's clock at the cycle's first poll
  uint64_t shortest_cycle_ = kUnknown;  // in counts
};

}  // namespace vornax
