// The simulated PC's timer as the system sees it: channel 0 read through the
// simulated ports, like the real-mode system reads it, and each spin loop
// charged to the virtual clock (the host runs it in no virtual time).
#pragma once

#include "sim/pit_timer.h"
#include "sim/sim_bus.h"

namespace vornax::sim {

class SimTimer : public PitTimer {
 public:
  explicit SimTimer(SimBus& bus) : PitTimer(bus), bus_(bus) {}
  void spin_done() override { bus_.clock().advance(bus_.costs().spin_ns); }

 private:
  SimBus& bus_;
};

}  // namespace vornax::sim
