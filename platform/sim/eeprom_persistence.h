// EEPROMs that keep their contents like real non-volatile memory: every
// programming cycle that completes is written to the machine file at once
// (durably, never torn), so a run killed at any point leaves exactly the words
// whose cycles completed. The rest of the machine file is written back as it
// was loaded.
#pragma once

#include <cstdint>
#include <string>

#include "platform/sim/machine_config.h"
#include "platform/sim/sim_machine.h"

namespace vornax::sim {

class EepromPersistence {
 public:
  // `config` is the machine as loaded from `machine_file`.
  EepromPersistence(std::string machine_file, MachineConfig config);

  // Hooks every adapter's EEPROM of a machine built from the same config.
  void attach(SimMachine& machine);

  // Test aid: raise SIGKILL right after the Nth completed cycle has been saved
  // (0: never).
  void kill_after_cycles(uint64_t n) { kill_after_ = n; }

  uint64_t cycles_saved() const { return cycles_saved_; }
  const MachineConfig& config() const { return config_; }

  // Called for each completed cycle; throws SaveError when the file cannot be written.
  void on_cycle_complete(size_t adapter, uint16_t address, uint16_t value);

 private:
  std::string machine_file_;
  MachineConfig config_;
  uint64_t kill_after_ = 0;
  uint64_t cycles_saved_ = 0;
};

}  // namespace vornax::sim
