// A simulated PC for tests, with a quiet console and a fixed calendar.
#pragma once

#include "hw/recording_platform.h"
#include "programs/vornax-sim/sim_machine.h"

namespace vornax::sim {

struct TestMachine {
  explicit TestMachine(const MachineConfig& config = {}) : machine(config, console, calendar) {}
  Platform& platform() { return machine.platform(); }

  test::QuietConsole console;
  test::FixedCalendar calendar;
  SimMachine machine;
};

// A function of the project's vendor that is not an adapter.
inline PciFunctionConfig plain_function(uint8_t bus, uint8_t device, uint8_t function, uint16_t device_id,
                                        uint32_t class_code = 0x0C0300, uint8_t header_type = 0x00) {
  PciFunctionConfig f;
  f.bus = bus;
  f.device = device;
  f.function = function;
  f.vendor_id = 0x5A3C;
  f.device_id = device_id;
  f.class_code = class_code;
  f.header_type = header_type;
  f.status = 0x0290;
  return f;
}

inline PciFunctionConfig pci_bridge(uint8_t bus, uint8_t device, uint8_t secondary, uint8_t subordinate) {
  PciFunctionConfig f = plain_function(bus, device, 0, 0x0B01, 0x060400, 0x01);
  f.secondary_bus = secondary;
  f.subordinate_bus = subordinate;
  return f;
}

}  // namespace vornax::sim
