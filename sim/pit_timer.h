// Channel 0 of the PC timer read through its ports, the way a program running
// in real mode with direct port access reads it: latch, then low and high byte.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace vornax::sim {

class PitTimer : public TimerSource {
 public:
  explicit PitTimer(PortIo& ports) : ports_(ports) {}
  uint16_t read_count() override;

 private:
  PortIo& ports_;
};

}  // namespace vornax::sim
