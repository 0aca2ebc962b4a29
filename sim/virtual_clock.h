// The simulated PC's time: nanoseconds on a virtual clock that only moves when
// the simulation charges an access or a wait, never with the host's clock.
#pragma once

#include <cstdint>

namespace vornax::sim {

class VirtualClock {
 public:
  uint64_t now_ns() const { return now_ns_; }
  void advance(uint64_t ns) { now_ns_ += ns; }

 private:
  uint64_t now_ns_ = 0;
};

}  // namespace vornax::sim
