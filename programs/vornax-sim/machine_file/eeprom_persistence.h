// EEPROMs that keep their contents like real non-volatile memory: every
// programming cycle that completes goes to the machine file's journal at once
// (one small write, no flush), so a run killed at any point leaves exactly the
// words whose cycles completed. finish() folds them into the machine file,
// rewritten durably once, with the rest of it as loaded.
#pragma once

#include <cstdint>
#include <string>

#include "programs/vornax-sim/machine_file/machine_file.h"
#include "programs/vornax-sim/machine_file/machine_journal.h"
#include "sim/machine_config.h"
#include "sim/sim_pc.h"

namespace vornax::sim {

class EepromPersistence {
 public:
  // `loaded` is the machine as loaded from `machine_file` (the real file, not a link to it).
  EepromPersistence(std::string machine_file, const LoadedMachine& loaded);

  // Hooks every adapter's EEPROM of a machine built from the same config.
  void attach(SimPc& machine);

  // Test aid: raise SIGKILL right after the Nth completed cycle has been saved
  // (0: never).
  void kill_after_cycles(uint64_t n) { kill_after_ = n; }

  uint64_t cycles_saved() const { return cycles_saved_; }
  const MachineConfig& config() const { return config_; }

  // Called for each completed cycle; throws SaveError when the journal cannot be written.
  void on_cycle_complete(size_t adapter, uint16_t address, uint16_t value);

  // Writes the machine file with every cycle in it and removes the journal;
  // nothing to do when no cycle was saved. Throws SaveError; the journal then
  // stays and the next run replays it.
  void finish();

 private:
  std::string machine_file_;
  MachineConfig config_;
  JournalWriter journal_;
  bool unsaved_ = false;  // cycles in the journal that the machine file lacks
  uint64_t kill_after_ = 0;
  uint64_t cycles_saved_ = 0;
};

}  // namespace vornax::sim
