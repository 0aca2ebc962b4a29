// TimerSource on real Linux: the PC timer's channel-0 down-count (2 counts per
// 838 ns tick, 16 bits, wrapping) derived from CLOCK_MONOTONIC, so that the
// waits keep their algorithm without touching the timer's ports.
#pragma once

#include <cstdint>

#include "platform/linux/linux_system.h"
#include "platform/platform.h"

namespace vornax {

// A wait measures the count dropped between its first reading and a later one.
// A count that followed the clock alone could drop right after the first
// reading and cut a wait short by up to a tick. So this count never drops by
// more ticks than have passed since the previous reading: a reading that finds
// less than a tick since a previous one that did not drop holds until a whole
// tick has passed, then drops. A reading right after a drop returns at once, so
// the first reading of a wait never holds. A wait of n ticks thus lasts at least
// n x 838 ns, and about one clock reading per tick longer.
class MonotonicTimer final : public TimerSource {
 public:
  explicit MonotonicTimer(LinuxSystem& sys) : sys_(sys) {}
  uint16_t read_count() override;

 private:
  LinuxSystem& sys_;
  uint16_t count_ = 0;
  uint64_t previous_ns_ = 0;
  bool has_previous_ = false;
  bool previous_dropped_ = false;
};

}  // namespace vornax
