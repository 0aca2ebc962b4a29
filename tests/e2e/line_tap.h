// Every access to one simulated adapter's EEPROM control register, with its
// virtual time, and the waits the protocol owes between them.
//
// The protocol's waits show in the pattern of register accesses around them:
// - select falls and the next access raises it again: the 50-tick select pulse;
// - the clock rises and the next access lowers it: half a clock sent, 2 ticks;
//   the next access reads data-out instead: half a clock read in, 1 tick;
// - the clock falls: 2 ticks after a clock sent, 1 after a clock read in;
// - data-in is set with select high and the clock low, and the clock pulse
//   follows (a read, then the clock rising): the 1-tick data setup;
// - select rises and two reads follow: the ready wait, 100 + 10 ticks to the
//   first poll and 10 between polls (the last read of the run is the next
//   step's, which owes nothing).
// The waits of discovery (size detection, the settle wait) are not among these;
// only the accesses after discovery are checked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/eeprom_register.h"
#include "sim/sim_device.h"
#include "sim/virtual_clock.h"

namespace vornax::test {

struct LineAccess {
  bool write;
  uint32_t value;
  uint64_t at_ns;
  friend bool operator==(const LineAccess& a, const LineAccess& b) {
    return a.write == b.write && a.value == b.value;  // the order and values, not the time
  }
};

// Sits between an adapter's decode gate and its register.
class RegisterTap : public sim::IoDevice, public sim::MemDevice {
 public:
  RegisterTap(sim::VirtualClock& clock, sim::EepromControlRegister& reg) : clock_(clock), reg_(reg) {}

  uint32_t io_read(uint16_t port, unsigned width) override { return note(false, reg_.io_read(port, width)); }
  void io_write(uint16_t port, uint32_t value, unsigned width) override {
    reg_.io_write(port, value, width);
    note(true, value);
  }
  uint32_t mem_read(uint32_t address, unsigned width) override { return note(false, reg_.mem_read(address, width)); }
  void mem_write(uint32_t address, uint32_t value, unsigned width) override {
    reg_.mem_write(address, value, width);
    note(true, value);
  }

  std::vector<LineAccess> accesses;

 private:
  uint32_t note(bool write, uint32_t value) {
    accesses.push_back({write, value, clock_.now_ns()});
    return value;
  }
  sim::VirtualClock& clock_;
  sim::EepromControlRegister& reg_;
};

// One wait the protocol owes: between accesses `after` and `after + 1`.
struct OwedWait {
  size_t after;
  uint16_t ticks;
  const char* what;
};

inline std::vector<OwedWait> owed_waits(const std::vector<LineAccess>& a, size_t first) {
  constexpr uint32_t kClock = sim::EepromControlRegister::kClock;
  constexpr uint32_t kSelect = sim::EepromControlRegister::kSelect;
  std::vector<OwedWait> owed;
  auto is_read = [&](size_t i) { return i < a.size() && !a[i].write; };
  auto is_write = [&](size_t i) { return i < a.size() && a[i].write; };
  uint32_t lines = 0;            // as last written
  bool clock_read_in = false;    // the last clock pulse read data in
  bool polling = false;          // inside a ready wait's polls
  auto owe = [&](size_t i, uint16_t ticks, const char* what) {
    if (i >= first) owed.push_back({i, ticks, what});
  };
  for (size_t i = 0; i < a.size(); ++i) {
    if (!a[i].write) {
      // A poll owes 10 ticks to the next poll; the run's last read is the next step's.
      if (polling && is_read(i + 1) && is_read(i + 2)) owe(i, 10, "poll");
      if (polling && !is_read(i + 1)) polling = false;
      continue;
    }
    const uint32_t v = a[i].value;
    const bool select_fell = (lines & kSelect) && !(v & kSelect);
    const bool select_rose = !(lines & kSelect) && (v & kSelect);
    const bool clock_rose = !(lines & kClock) && (v & kClock);
    const bool clock_fell = (lines & kClock) && !(v & kClock);
    if (select_fell && is_write(i + 1)) owe(i, 50, "select pulse");
    if (clock_rose) {
      clock_read_in = is_read(i + 1);
      owe(i, clock_read_in ? 1 : 2, "clock high");
    }
    if (clock_fell) owe(i, clock_read_in ? 1 : 2, "clock low");
    if (!select_rose && !clock_rose && !clock_fell && !select_fell && (v & kSelect) && !(v & kClock) &&
        is_read(i + 1) && is_write(i + 2) && (a[i + 2].value & kClock))
      owe(i, 1, "data setup");
    if (select_rose && is_read(i + 1) && is_read(i + 2)) {
      owe(i, 110, "ready settle");
      polling = true;
    }
    lines = v;
  }
  return owed;
}

}  // namespace vornax::test
