// When the ready polls of a part go on beside other parts' work.
#include "eeprom/part_pacing.h"

namespace vornax {
namespace {

// How early, before the end of the shortest programming cycle the part has
// shown, its polls start again (200 ticks, about 170 us): a cycle a little
// shorter than the last costs no more than this, one much shorter is learnt from.
constexpr uint64_t kEarlyPollCounts = 400;

}  // namespace

void PartPacing::cycle_begins() {
  programmed_ = true;
  cycle_start_ = scheduler_->clock();
}

void PartPacing::cycle_ends() {
  const uint64_t length = scheduler_->clock() - cycle_start_;
  if (length < shortest_cycle_) shortest_cycle_ = length;
}

bool PartPacing::poll_may_go(const void* self) {
  const PartPacing& p = *static_cast<const PartPacing*>(self);
  if (p.shortest_cycle_ == kUnknown) return true;
  return p.scheduler_->clock() - p.cycle_start_ + kEarlyPollCounts >= p.shortest_cycle_;
}

}  // namespace vornax
