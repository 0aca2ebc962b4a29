// The machine vornax-sim runs the utility on: the simulated PC (sim/sim_pc.h)
// with PCI configuration space reached through the utility's own direct method
// (the BIOS32 gate, the mechanism probe and configuration cycles through the
// host bridge's ports), and the console and calendar handed in. platform() is
// the Platform the utility receives. The simulated PC itself knows nothing of
// the utility; this is where the two meet.
#pragma once

#include "pci/direct_pci_access.h"
#include "platform/platform.h"
#include "sim/machine_config.h"
#include "sim/sim_pc.h"

namespace vornax::sim {

class SimMachine : public SimPc {
 public:
  // Throws std::invalid_argument for a configuration no machine could have.
  SimMachine(const MachineConfig& config, Console& console, Calendar& calendar)
      : SimPc(config),
        pci_(bus(), flat_memory(), console),
        platform_{bus(), flat_memory(), timer(), console, calendar, pci_} {}

  Platform& platform() { return platform_; }

 private:
  DirectPciAccess pci_;
  Platform platform_;
};

}  // namespace vornax::sim
