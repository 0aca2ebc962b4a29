// Saving each completed EEPROM programming cycle, and folding them into the
// machine file at the end of the run.
#include "programs/vornax-sim/machine_file/eeprom_persistence.h"

#include <csignal>
#include <stdexcept>

#include "programs/vornax-sim/machine_file/durable_write.h"

namespace vornax::sim {

// Each completed cycle updates a private copy of the configuration and is appended to the journal;
// finish() then writes the whole copy out. Cycles replayed from an earlier run's journal set
// unsaved_ at once, so finish() folds them in even if this run programs nothing.
EepromPersistence::EepromPersistence(std::string machine_file, const LoadedMachine& loaded)
    : machine_file_(std::move(machine_file)),
      config_(loaded.config),
      journal_(journal_name(machine_file_), journal_base(loaded.text), loaded.journal),
      unsaved_(loaded.journal.cycles != 0) {}

void EepromPersistence::attach(SimPc& machine) {
  if (machine.adapter_count() != config_.adapters.size())
    throw std::logic_error("EepromPersistence: the machine was not built from this configuration");
  for (size_t i = 0; i < machine.adapter_count(); ++i) {
    // The callback keeps `this` and the adapter's index, so this object must outlive the hooked
    // machine's last cycle, and the index must mean the same adapter in config_.
    machine.adapter(i).eeprom->set_on_cycle_complete(
        [this, i](uint16_t address, uint16_t value) { on_cycle_complete(i, address, value); });
  }
}

void EepromPersistence::on_cycle_complete(size_t adapter, uint16_t address, uint16_t value) {
  store_word(config_.adapters.at(adapter).eeprom, address, value);
  journal_.append(adapter, address, value);
  unsaved_ = true;
  ++cycles_saved_;
  if (kill_after_ != 0 && cycles_saved_ == kill_after_) std::raise(SIGKILL);
}

void EepromPersistence::finish() {
  if (!unsaved_) return;
  write_file_durably(machine_file_, machine_to_json_text(config_));
  unsaved_ = false;
  journal_.remove();
}

}  // namespace vornax::sim
