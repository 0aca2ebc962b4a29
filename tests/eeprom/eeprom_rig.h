// A minimal simulated PC for the EEPROM protocol tests: one adapter's EEPROM
// control register (family A port or family B memory register) with a
// simulated part behind it, on a SimBus, and a timer count derived from the
// virtual clock. The protocol runs through the real register access and waits.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/task.h"
#include "eeprom/eeprom_device.h"
#include "eeprom/part_pacing.h"
#include "hw/access_mode.h"
#include "platform/platform.h"
#include "sim/eeprom_config.h"
#include "sim/eeprom_model.h"
#include "sim/eeprom_register.h"
#include "sim/sim_bus.h"
#include "sim/virtual_clock.h"
#include "tests/support/no_pci_bus.h"
#include "tests/support/test_calendar.h"
#include "tests/support/test_console.h"

namespace vornax::test {

// Memory operations as single bus accesses of their width (the bus itself
// serves the ports).
class BusMemory : public PhysicalMemory {
 public:
  explicit BusMemory(sim::SimBus& bus) : bus_(bus) {}
  uint8_t read8(uint32_t a) override { return static_cast<uint8_t>(bus_.mem_read(a, 1)); }
  uint16_t read16(uint32_t a) override { return static_cast<uint16_t>(bus_.mem_read(a, 2)); }
  uint32_t read32(uint32_t a) override { return bus_.mem_read(a, 4); }
  void write8(uint32_t a, uint8_t v) override { bus_.mem_write(a, v, 1); }
  void write16(uint32_t a, uint16_t v) override { bus_.mem_write(a, v, 2); }
  void write32(uint32_t a, uint32_t v) override { bus_.mem_write(a, v, 4); }
  uint8_t bios_read8(uint32_t a) override { return read8(a); }

 private:
  sim::SimBus& bus_;
};

// Channel 0 in mode 3 straight off the virtual clock: the count drops by 2 per
// 838 ns tick and wraps. A reading costs what three port accesses would
// (latch, low byte, high byte).
class ClockTimer : public TimerSource {
 public:
  explicit ClockTimer(sim::SimBus& bus) : bus_(bus) {}
  uint16_t read_count() override {
    bus_.clock().advance(3 * bus_.costs().port_ns);
    const uint64_t ticks = bus_.clock().now_ns() / 838;
    return static_cast<uint16_t>(0xFFFF - ((ticks * 2) % 65536));
  }
  void spin_done() override { bus_.clock().advance(bus_.costs().spin_ns); }

 private:
  sim::SimBus& bus_;
};

// One adapter's EEPROM on the bus. Bits of the control register that do not
// belong to the EEPROM lines start at kForeignBits, so a read-modify-write
// that loses them shows.
class EepromRig {
 public:
  static constexpr uint16_t kFamilyAPort = 0xE00E;          // I/O base 0xE000 + 0x0E
  static constexpr uint32_t kFamilyBRegister = 0xFEBF0010;  // memory base 0xFEBF0000 + 0x10
  static constexpr uint32_t kForeignBitsA = 0xA0;
  static constexpr uint32_t kForeignBitsB = 0x5AC300A0;

  EepromRig(sim::AdapterFamily family, sim::EepromConfig config)
      : family_(family),
        bus_(clock_),
        memory_(bus_),
        timer_(bus_),
        model_(clock_, std::move(config)),
        reg_(clock_, model_),
        platform_{bus_, memory_, timer_, console_, calendar_, pci_},
        scheduler_(timer_),
        pacing_(scheduler_) {
    if (family == sim::AdapterFamily::A) {
      bus_.map_io(kFamilyAPort, kFamilyAPort, &reg_);
      reg_.io_write(kFamilyAPort, kForeignBitsA, 1);
    } else {
      bus_.map_mem(kFamilyBRegister, kFamilyBRegister + 3, &reg_);
      reg_.mem_write(kFamilyBRegister, kForeignBitsB, 4);
    }
  }

  Platform& p() { return platform_; }
  uint32_t reg() const { return family_ == sim::AdapterFamily::A ? kFamilyAPort : kFamilyBRegister; }
  AccessMode mode() const {
    return family_ == sim::AdapterFamily::A ? kFamilyAAccess : kFamilyBAccess;
  }
  uint32_t foreign_bits() const {
    return family_ == sim::AdapterFamily::A ? kForeignBitsA : kForeignBitsB;
  }
  // The register's bits beyond the four EEPROM lines, as last written.
  uint32_t register_foreign_bits() const { return reg_.written() & ~0x0Fu; }
  int16_t words() const { return static_cast<int16_t>(model_.word_count()); }
  // The part as the protocol takes it, told the given size.
  EepromDevice device(int16_t words) { return EepromDevice{platform_, reg(), words, mode(), pacing_}; }
  EepromDevice device() { return device(words()); }
  // Runs an operation on the part as a run of one lane; gives its result.
  template <typename T>
  T run(Task<T> operation) {
    return scheduler_.run_alone(std::move(operation));
  }

  sim::VirtualClock& clock() { return clock_; }
  sim::SimBus& bus() { return bus_; }
  sim::EepromModel& model() { return model_; }
  sim::EepromControlRegister& control_register() { return reg_; }
  const std::string& output() const { return console_.output; }

 private:
  sim::AdapterFamily family_;
  sim::VirtualClock clock_;
  sim::SimBus bus_;
  BusMemory memory_;
  ClockTimer timer_;
  TestConsole console_;
  TestCalendar calendar_;
  NoPciBus pci_;
  sim::EepromModel model_;
  sim::EepromControlRegister reg_;
  Platform platform_;
  WaitScheduler scheduler_;
  PartPacing pacing_;
};

inline sim::EepromConfig part(int address_bits, std::vector<uint16_t> words = {},
                              sim::EepromFaults faults = {}) {
  sim::EepromConfig c;
  c.address_bits = address_bits;
  c.words = std::move(words);
  c.faults = faults;
  return c;
}

}  // namespace vornax::test
