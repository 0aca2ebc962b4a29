// Saving each completed EEPROM programming cycle into the machine file.
#include "platform/sim/eeprom_persistence.h"

#include <csignal>
#include <stdexcept>

#include "platform/sim/durable_write.h"
#include "platform/sim/machine_file.h"

namespace vornax::sim {
namespace {

constexpr uint16_t kErased = 0xFFFF;  // what a word the file does not list holds

}  // namespace

EepromPersistence::EepromPersistence(std::string machine_file, MachineConfig config)
    : machine_file_(std::move(machine_file)), config_(std::move(config)) {}

void EepromPersistence::attach(SimMachine& machine) {
  if (machine.adapter_count() != config_.adapters.size())
    throw std::logic_error("EepromPersistence: the machine was not built from this configuration");
  for (size_t i = 0; i < machine.adapter_count(); ++i) {
    machine.adapter(i).eeprom->set_on_cycle_complete(
        [this, i](uint16_t address, uint16_t value) { on_cycle_complete(i, address, value); });
  }
}

void EepromPersistence::on_cycle_complete(size_t adapter, uint16_t address, uint16_t value) {
  EepromConfig& eeprom = config_.adapters.at(adapter).eeprom;
  // A file may list fewer words than the part holds; the rest are erased.
  const size_t size = size_t{1} << eeprom.address_bits;
  if (eeprom.words.size() < size) eeprom.words.resize(size, kErased);
  eeprom.words.at(address) = value;
  write_file_durably(machine_file_, machine_to_json_text(config_));
  ++cycles_saved_;
  if (kill_after_ != 0 && cycles_saved_ == kill_after_) std::raise(SIGKILL);
}

}  // namespace vornax::sim
