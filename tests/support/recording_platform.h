// Fakes of the platform seam that record every access in one log, in order,
// and answer reads from a script: enough to pin which port or address an
// operation touches, with which width and value, and in what order.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/no_pci_bus.h"
#include "tests/support/test_calendar.h"
#include "tests/support/test_console.h"

namespace vornax::test {

struct Access {
  enum class Kind { kIn, kOut, kMemRead, kMemWrite, kBiosRead, kKeyPoll } kind;
  unsigned width_bytes = 0;
  uint32_t address = 0;
  uint32_t value = 0;
  friend bool operator==(const Access&, const Access&) = default;
};

inline std::string to_string(const Access& a) {
  static const char* const kNames[] = {"in", "out", "mem-read", "mem-write", "bios-read", "key-poll"};
  char text[80];
  std::snprintf(text, sizeof text, "%s%u 0x%X = 0x%X", kNames[static_cast<int>(a.kind)], a.width_bytes * 8,
                a.address, a.value);
  return text;
}

inline void PrintTo(const Access& a, std::ostream* os) { *os << to_string(a); }

// Reads answer from `script` in order, then from `fallback` (cut to the width).
class AccessLog {
 public:
  std::vector<Access> log;
  std::deque<uint32_t> script;
  uint32_t fallback = 0xFFFFFFFF;

  uint32_t answer(unsigned width_bytes) {
    uint32_t v = fallback;
    if (!script.empty()) {
      v = script.front();
      script.pop_front();
    }
    return width_bytes >= 4 ? v : v & ((1u << (8 * width_bytes)) - 1u);
  }
  uint32_t read(Access::Kind kind, unsigned width, uint32_t address) {
    const uint32_t v = answer(width);
    log.push_back({kind, width, address, v});
    return v;
  }
  void write(Access::Kind kind, unsigned width, uint32_t address, uint32_t value) {
    log.push_back({kind, width, address, value});
  }
};

class RecordingPorts : public PortIo {
 public:
  explicit RecordingPorts(AccessLog& log) : log_(log) {}
  uint8_t in8(uint16_t port) override { return static_cast<uint8_t>(log_.read(Access::Kind::kIn, 1, port)); }
  uint16_t in16(uint16_t port) override { return static_cast<uint16_t>(log_.read(Access::Kind::kIn, 2, port)); }
  uint32_t in32(uint16_t port) override { return log_.read(Access::Kind::kIn, 4, port); }
  void out8(uint16_t port, uint8_t v) override { log_.write(Access::Kind::kOut, 1, port, v); }
  void out16(uint16_t port, uint16_t v) override { log_.write(Access::Kind::kOut, 2, port, v); }
  void out32(uint16_t port, uint32_t v) override { log_.write(Access::Kind::kOut, 4, port, v); }

 private:
  AccessLog& log_;
};

class RecordingMemory : public PhysicalMemory {
 public:
  explicit RecordingMemory(AccessLog& log) : log_(log) {}
  uint8_t read8(uint32_t a) override { return static_cast<uint8_t>(log_.read(Access::Kind::kMemRead, 1, a)); }
  uint16_t read16(uint32_t a) override { return static_cast<uint16_t>(log_.read(Access::Kind::kMemRead, 2, a)); }
  uint32_t read32(uint32_t a) override { return log_.read(Access::Kind::kMemRead, 4, a); }
  void write8(uint32_t a, uint8_t v) override { log_.write(Access::Kind::kMemWrite, 1, a, v); }
  void write16(uint32_t a, uint16_t v) override { log_.write(Access::Kind::kMemWrite, 2, a, v); }
  void write32(uint32_t a, uint32_t v) override { log_.write(Access::Kind::kMemWrite, 4, a, v); }
  uint8_t bios_read8(uint32_t a) override {
    return static_cast<uint8_t>(log_.read(Access::Kind::kBiosRead, 1, a));
  }

 private:
  AccessLog& log_;
};

// A timer whose count comes from a function of the number of reads so far.
class ScriptedTimer : public TimerSource {
 public:
  explicit ScriptedTimer(std::function<uint16_t(int read_index)> count) : count_(std::move(count)) {}
  uint16_t read_count() override { return count_(reads_++); }
  void spin_done() override { ++spins_; }
  int reads() const { return reads_; }
  int spins() const { return spins_; }

 private:
  std::function<uint16_t(int)> count_;
  int reads_ = 0;
  int spins_ = 0;
};

// A whole platform over the recording fakes.
struct RecordingPlatform {
  AccessLog log;
  RecordingPorts ports{log};
  RecordingMemory memory{log};
  ScriptedTimer timer{[](int) { return uint16_t{0}; }};
  TestConsole console;  // its key polls go into the log
  TestCalendar calendar;
  NoPciBus pci;
  Platform platform{ports, memory, timer, console, calendar, pci};

  RecordingPlatform() {
    console.on_key_poll = [this] { log.log.push_back({Access::Kind::kKeyPoll, 0, 0, 0}); };
  }
  RecordingPlatform(const RecordingPlatform&) = delete;
  RecordingPlatform& operator=(const RecordingPlatform&) = delete;
  // The same fakes around another timer, for code that uses nothing but the timer.
  Platform around(TimerSource& other) { return Platform{ports, memory, other, console, calendar, pci}; }
};

}  // namespace vornax::test
