// The narrow seam between the utility and the machine it runs on.
//
// Everything the utility takes from the machine goes through these role
// interfaces: I/O ports, physical memory, PCI configuration space, the PC
// timer's count, the console and the calendar. The utility's code receives a Platform and never asks which
// backend stands behind it (the simulated PC or real x86 hardware under Linux).
//
// Files are outside this seam: files/ (image and address files, the log, the
// dumps) uses the host's file system directly, the same in both programs, in
// the directory the run is handed (files/work_dir.h). Our notes from there go
// through Console::note like every other note.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string_view>

namespace vornax {

// I/O port input and output; each call is exactly one access of its width.
class PortIo {
 public:
  virtual ~PortIo() = default;
  virtual uint8_t in8(uint16_t port) = 0;
  virtual uint16_t in16(uint16_t port) = 0;
  virtual uint32_t in32(uint16_t port) = 0;
  virtual void out8(uint16_t port, uint8_t value) = 0;
  virtual void out16(uint16_t port, uint16_t value) = 0;
  virtual void out32(uint16_t port, uint32_t value) = 0;
};

// Physical memory at 32-bit addresses; each call is exactly one access of its
// width. bios_read8 reads the BIOS area below one megabyte (0xE0000-0xFFFFF),
// which needs no switch out of real mode.
class PhysicalMemory {
 public:
  virtual ~PhysicalMemory() = default;
  virtual uint8_t read8(uint32_t address) = 0;
  virtual uint16_t read16(uint32_t address) = 0;
  virtual uint32_t read32(uint32_t address) = 0;
  virtual void write8(uint32_t address, uint8_t value) = 0;
  virtual void write16(uint32_t address, uint16_t value) = 0;
  virtual void write32(uint32_t address, uint32_t value) = 0;
  virtual uint8_t bios_read8(uint32_t address) = 0;
};

// One pass of the configuration scan over the buses and devices, as the
// utility makes it; true when the pass found a supported adapter.
using PciScanPass = std::function<bool()>;

// PCI configuration space through one access method (configuration cycles
// through the PC's ports, or the operating system's own PCI access).
// Each read or write is one aligned configuration dword: the two low bits of
// the offset are ignored, and a function that is not there reads all ones.
class PciConfigAccess {
 public:
  virtual ~PciConfigAccess() = default;
  // Whether the machine has PCI as this method finds it; no configuration cycle is made.
  virtual bool detect() = 0;
  // Runs the scan's passes: one, unless the method has more than one way to
  // make configuration cycles and runs a pass with each in turn until one
  // finds an adapter. The machine is left as the scan found it.
  virtual void scan(const PciScanPass& pass) { pass(); }
  virtual uint32_t read(uint16_t bus, uint16_t device, uint16_t function, uint16_t offset) = 0;
  virtual void write(uint16_t bus, uint16_t device, uint16_t function, uint16_t offset, uint32_t value) = 0;
  // How far a pass reaches: the devices probed on each bus (as configuration
  // cycles are being made now), and one past the highest bus the method knows
  // holds a function (0: it does not know), which the scan visits too.
  virtual int devices_per_bus() { return 32; }
  virtual int listed_bus_limit() { return 0; }
};

// The PC timer's channel 0 as the waits see it: a 16-bit down-count that drops
// by 2 per timer tick of 838 ns and wraps.
class TimerSource {
 public:
  virtual ~TimerSource() = default;
  virtual uint16_t read_count() = 0;
  // Told after each 4,096-iteration spin loop, so a virtual clock can charge it.
  virtual void spin_done() {}
};

// The operator's screen and keyboard.
class Console {
 public:
  virtual ~Console() = default;
  virtual void write(std::string_view text) = 0;
  // Blank the 80x50 text area light grey on black, cursor top-left.
  virtual void clear_screen() = 0;
  // One poll of the keyboard; the answer may be ignored.
  virtual bool key_available() = 0;
  // Wait for one key, without echo; the key is discarded.
  virtual void read_key() = 0;
  // One of our own notes to the operator, kept apart from the utility's
  // output: standard error, unless the console keeps notes elsewhere.
  virtual void note(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); }
};

struct LocalDate {
  int year = 1980;  // four digits
  int month = 1;    // 1..12
  int day = 1;      // 1..31
};

// A moment as the local clock shows it, with the zone's offset from UTC.
struct LocalTime {
  LocalDate date;
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..60
  int utc_offset_minutes = 0;
};

class Calendar {
 public:
  virtual ~Calendar() = default;
  virtual LocalDate today() = 0;
  // The time of day too, for records that say when; a calendar that knows
  // only the date gives its midnight in UTC.
  virtual LocalTime now() { return LocalTime{today()}; }
};

// One machine, as the utility sees it.
struct Platform {
  PortIo& ports;
  PhysicalMemory& memory;
  TimerSource& timer;
  Console& console;
  Calendar& calendar;
  PciConfigAccess& pci;
};

}  // namespace vornax
