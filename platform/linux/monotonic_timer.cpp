// The derived timer count; see monotonic_timer.h for why readings may hold.
#include "platform/linux/monotonic_timer.h"

#include "platform/pc_hardware.h"

namespace vornax {

uint16_t MonotonicTimer::read_count() {
  uint64_t now = sys_.monotonic_ns();
  if (!has_previous_) {
    has_previous_ = true;
    previous_ns_ = now;
    return count_;
  }
  uint64_t ticks = (now - previous_ns_) / kTickNanoseconds;
  if (ticks == 0 && !previous_dropped_) {
    do {
      now = sys_.monotonic_ns();
    } while (now - previous_ns_ < kTickNanoseconds);
    ticks = (now - previous_ns_) / kTickNanoseconds;
  }
  count_ = static_cast<uint16_t>(count_ - uint64_t{kCountsPerTick} * ticks);  // modulo 65536, as the hardware wraps
  previous_dropped_ = ticks > 0;
  previous_ns_ = now;
  return count_;
}

}  // namespace vornax
