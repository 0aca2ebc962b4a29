// Every access to one simulated adapter's EEPROM control register, with its
// virtual time, and how long each line was held as the part sees it, set
// against the part's own timing limits:
// - select low between two commands, and high before the clock first rises;
// - the clock high, and low between two pulses, while selected;
// - data-in steady before the clock rises and after it rose;
// - data-out read no sooner than the part presents it: a read right after the
//   clock rose samples a data bit, and a read right after select rose that
//   another read follows is a poll of the ready status.
// The accesses of discovery (size detection's slow clock) are not among these;
// only the accesses after discovery are checked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/eeprom_model.h"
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

// How long a line was held before access `at`, and the part's limit for it.
struct HeldLine {
  size_t at;
  const char* what;
  uint64_t held_ns;
  uint64_t limit_ns;
};

inline std::vector<HeldLine> held_lines(const std::vector<LineAccess>& a, size_t first) {
  using Part = sim::EepromModel;
  constexpr uint32_t kClock = sim::EepromControlRegister::kClock;
  constexpr uint32_t kSelect = sim::EepromControlRegister::kSelect;
  constexpr uint32_t kDataIn = sim::EepromControlRegister::kDataIn;
  constexpr uint64_t kNever = UINT64_MAX;
  std::vector<HeldLine> held;
  auto hold = [&](size_t i, uint64_t since, uint64_t limit, const char* what) {
    if (i >= first && since != kNever) held.push_back({i, what, a[i].at_ns - since, limit});
  };
  auto is_read = [&](size_t i) { return i < a.size() && !a[i].write; };
  uint32_t lines = 0;  // as last written
  uint64_t select_fell = kNever, select_rose = kNever, clock_rose = kNever, clock_fell = kNever;
  uint64_t data_changed = kNever;  // since the clock last rose
  bool select_just_rose = false, clock_just_rose = false;  // at the last access, a write
  for (size_t i = 0; i < a.size(); ++i) {
    const uint64_t now = a[i].at_ns;
    if (!a[i].write) {
      if (clock_just_rose) hold(i, clock_rose, Part::kMaxDataOutDelayNs, "data-out valid");
      if (select_just_rose && is_read(i + 1)) hold(i, select_rose, Part::kMaxStatusDelayNs, "status valid");
      clock_just_rose = select_just_rose = false;
      continue;
    }
    const uint32_t v = a[i].value;
    const bool selected = v & kSelect;
    select_just_rose = !(lines & kSelect) && selected;
    clock_just_rose = selected && !(lines & kClock) && (v & kClock);
    if (select_just_rose) {
      hold(i, select_fell, Part::kMinSelectLowNs, "select low");
      select_rose = now;
      clock_rose = clock_fell = kNever;
    }
    if ((lines & kSelect) && !selected) select_fell = now;
    if (selected && ((lines ^ v) & kDataIn)) {
      hold(i, clock_rose, Part::kMinDataHoldNs, "data hold");
      data_changed = now;
    }
    if (clock_just_rose) {
      if (clock_fell == kNever) hold(i, select_rose, Part::kMinSelectSetupNs, "select setup");
      hold(i, clock_fell, Part::kMinClockHalfNs, "clock low");
      hold(i, data_changed, Part::kMinDataSetupNs, "data setup");
      clock_rose = now;
      data_changed = kNever;
    }
    if (selected && (lines & kClock) && !(v & kClock)) {
      hold(i, clock_rose, Part::kMinClockHalfNs, "clock high");
      clock_fell = now;
    }
    lines = v;
  }
  return held;
}

}  // namespace vornax::test
