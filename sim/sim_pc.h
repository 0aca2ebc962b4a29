// A whole simulated PC built from a MachineConfig: virtual clock, buses, main
// memory, BIOS area, timer, keyboard controller, processor, PCI host bridge and
// the network adapters with their EEPROMs. It offers three of the seam's roles:
// ports are the simulated bus (bus()), physical memory is the real-mode
// program's switch into protected mode on the simulated processor
// (flat_memory()), the timer is channel 0 read through the ports (timer()). PCI configuration space is reached through the
// host bridge's ports by whichever method runs on the PC (vornax-sim puts the
// utility's direct method there: programs/vornax-sim/sim_machine.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "sim/bios_area.h"
#include "sim/decode_gate.h"
#include "sim/eeprom_model.h"
#include "sim/eeprom_register.h"
#include "sim/flat_mode.h"
#include "sim/kbc_device.h"
#include "sim/machine_config.h"
#include "sim/memory_block.h"
#include "sim/pci_host_bridge.h"
#include "sim/pit_device.h"
#include "sim/sim_bus.h"
#include "sim/sim_cpu.h"
#include "sim/sim_timer.h"
#include "sim/virtual_clock.h"

namespace vornax::sim {

class SimPc {
 public:
  static constexpr uint32_t kLowMemorySize = 0xA0000;     // 640 KiB of conventional memory
  static constexpr uint16_t kProgramDataSegment = 0x1000; // where the loader put the program's data
  static constexpr uint16_t kFlatModeDataOffset = 0x0200; // the flat-mode data within that segment

  struct Adapter {
    AdapterConfig config;
    PciConfigSpace* function = nullptr;
    uint32_t register_address = 0;  // I/O port (family A) or physical address (family B)
    std::unique_ptr<EepromModel> eeprom;
    std::unique_ptr<EepromControlRegister> control;
    std::unique_ptr<DecodeGate> gate;
  };

  // Throws std::invalid_argument for a configuration no machine could have.
  explicit SimPc(const MachineConfig& config);
  SimPc(const SimPc&) = delete;
  SimPc& operator=(const SimPc&) = delete;

  VirtualClock& clock() { return clock_; }
  SimBus& bus() { return bus_; }
  MemoryBlock& low_memory() { return low_memory_; }
  BiosArea& bios() { return bios_; }
  PitDevice& pit() { return pit_; }
  SimTimer& timer() { return timer_; }
  KeyboardController& kbc() { return kbc_; }
  SimCpu& cpu() { return cpu_; }
  PciHostBridge& pci_host() { return host_; }
  FlatModeMemory& flat_memory() { return flat_memory_; }
  size_t adapter_count() const { return adapters_.size(); }
  Adapter& adapter(size_t index) { return *adapters_.at(index); }

  // Protocol violations counted by every device (timer, keyboard controller,
  // processor, EEPROMs), and what they were.
  uint64_t violations() const;
  std::vector<std::string> violation_messages() const;

 private:
  void add_adapter(const AdapterConfig& config);
  void load_program_data();

  VirtualClock clock_;
  SimBus bus_;
  MemoryBlock low_memory_;
  BiosArea bios_;
  PitDevice pit_;
  KeyboardController kbc_;
  SimCpu cpu_;
  PciHostBridge host_;
  SimTimer timer_;
  FlatModeMemory flat_memory_;
  std::vector<std::unique_ptr<Adapter>> adapters_;
};

}  // namespace vornax::sim
