// The A20 gate of the simulated PC: whether address line 20 reaches memory.
// When it is closed the processor's addresses wrap at one megabyte.
#pragma once

namespace vornax::sim {

class A20Gate {
 public:
  virtual ~A20Gate() = default;
  virtual bool a20_enabled() = 0;
};

}  // namespace vornax::sim
