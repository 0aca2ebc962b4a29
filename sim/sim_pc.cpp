// Assembly of the simulated PC from its configuration.
#include "sim/sim_pc.h"

#include <stdexcept>
#include <string>

#include "sim/adapter_register.h"

namespace vornax::sim {
namespace {

// Wires the clock, bus, devices and processor into one machine and fills it from the
// configuration. The constructor maps memory and ports, then adds PCI functions and adapters, and
// last loads the program's data. The devices meet on bus_, where a later mapping wins, so the
// order of the map calls matters wherever ranges overlap. The violation methods gather what the
// separate devices logged.
constexpr uint32_t kSegmentShift = 4;

std::string location(const PciFunctionConfig& f) {
  return "bus " + std::to_string(f.bus) + " device " + std::to_string(f.device) + " function " +
         std::to_string(f.function);
}

}  // namespace

// Members are built in the order the class declares them, not the order listed here; kbc_ needs
// bus_.costs(), so bus_ has to be declared ahead of it.
SimPc::SimPc(const MachineConfig& config)
    : bus_(clock_, config.costs),
      low_memory_(0, kLowMemorySize),
      pit_(clock_, config.pit_start_count),
      kbc_(clock_, bus_.costs(), config.kbc_stuck, config.a20_enabled_at_start),
      cpu_(bus_, kbc_, kProgramDataSegment),
      host_(config.mechanism),
      timer_(bus_),
      flat_memory_(cpu_, bus_, timer_, kFlatModeDataOffset) {
  bus_.map_mem(low_memory_.base(), low_memory_.last(), &low_memory_, MemoryKind::kRam);
  bus_.map_mem(bios_.base(), bios_.last(), &bios_, MemoryKind::kRam);
  for (const Bios32HeaderConfig& header : config.bios32_headers)
    bios_.place_bios32_header(header.address, header.checksum_ok);
  bus_.map_io(PitDevice::kChannel0Port, PitDevice::kCommandPort, &pit_);
  bus_.map_io(KeyboardController::kDataPort, KeyboardController::kDataPort, &kbc_);
  bus_.map_io(KeyboardController::kStatusPort, KeyboardController::kStatusPort, &kbc_);
  host_.map_onto(bus_);
  for (const PciFunctionConfig& function : config.functions) host_.add_function(function);
  for (const AdapterConfig& adapter : config.adapters) add_adapter(adapter);
  load_program_data();
}

void SimPc::load_program_data() {
  // What the program loader does with the initialised data: the flat
  // descriptor table lands in the data segment, where the processor reads it
  // when FS is loaded in protected mode.
  const uint32_t at = (static_cast<uint32_t>(kProgramDataSegment) << kSegmentShift) + kFlatModeDataOffset;
  // Written straight into the RAM object, so it takes no virtual time and adds nothing to the bus
  // counters. The segment and offset must match those given to cpu_ and flat_memory_, or FS would
  // be loaded from other bytes.
  low_memory_.load(at, flat_memory_.data().flat_gdt);
}

void SimPc::add_adapter(const AdapterConfig& config) {
  auto a = std::make_unique<Adapter>();
  a->config = config;
  // The pointer is kept with the adapter, so host_ must not move its functions as more are added.
  a->function = &host_.add_function(config.pci);
  a->eeprom = std::make_unique<EepromModel>(clock_, config.eeprom);
  a->control = std::make_unique<EepromControlRegister>(clock_, *a->eeprom);
  if (config.family == AdapterFamily::A) {
    // Both window bounds are inclusive. The check precedes map_io because the newest mapping wins
    // there, and the register would take its port from the configuration window.
    const auto port = static_cast<uint32_t>(register_address(config));
    if (host_.mechanism() == PciMechanism::kTwo && port >= PciHostBridge::kWindowFirst &&
        port <= PciHostBridge::kWindowLast)
      throw std::invalid_argument("adapter at " + location(config.pci) +
                                  ": its register port lies in the mechanism-2 configuration window");
    a->register_address = port;
    a->gate = std::make_unique<DecodeGate>(*a->function, DecodeGate::Space::kIo);
    a->gate->attach(a->control.get(), a->control.get());
    bus_.map_io(static_cast<uint16_t>(port), static_cast<uint16_t>(port), a->gate.get());
  } else {
    const auto address = static_cast<uint32_t>(register_address(config));
    a->register_address = address;
    a->gate = std::make_unique<DecodeGate>(*a->function, DecodeGate::Space::kMemory);
    a->gate->attach(a->control.get(), a->control.get());
    bus_.map_mem(address, address + kFamilyBRegisterBytes - 1, a->gate.get());
  }
  // Moving the pointer leaves the adapter and its gate at the same heap addresses, so the bus
  // mapping stays valid when the vector grows.
  adapters_.push_back(std::move(a));
}

uint64_t SimPc::violations() const {
  uint64_t total = pit_.violations().count() + kbc_.violations().count() + cpu_.violations().count();
  for (const auto& a : adapters_) total += a->eeprom->violations();
  return total;
}

std::vector<std::string> SimPc::violation_messages() const {
  std::vector<std::string> all;
  auto add = [&all](const char* who, const ViolationLog& log) {
    for (const std::string& m : log.messages()) all.push_back(std::string(who) + ": " + m);
  };
  add("timer", pit_.violations());
  add("keyboard controller", kbc_.violations());
  add("processor", cpu_.violations());
  // An EEPROM adds one summary line however many violations it had, so the list can be shorter
  // than the total from violations().
  for (const auto& a : adapters_)
    if (a->eeprom->violations() != 0)
      all.push_back("EEPROM at " + location(a->config.pci) + ": " + a->eeprom->violation_summary());
  return all;
}

}  // namespace vornax::sim
