// A value change dump of the EEPROM lines of every simulated adapter: one file
// per run, timescale 1 ns, virtual timestamps. Each adapter gets four scalar
// wires named from its PCI location, e.g. b00d03f0_cs, _sk, _di and _do; the
// data-out wire shows the line as the part drives it (the pull-up 1 when it
// does not drive). Readable by waveform viewers and protocol decoders.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/virtual_clock.h"

namespace vornax::sim {

class VcdTrace {
 public:
  enum class Wire { kCs = 0, kSk = 1, kDi = 2, kDo = 3 };
  static constexpr int kWiresPerAdapter = 4;
  using WireSet = int;  // handle returned by add_adapter

  // Opens (truncates) the file; ok() tells whether that worked.
  VcdTrace(VirtualClock& clock, const std::string& path);
  ~VcdTrace();
  VcdTrace(const VcdTrace&) = delete;
  VcdTrace& operator=(const VcdTrace&) = delete;

  bool ok() const { return file_ != nullptr; }

  // Registers an adapter's wires (select, clock, data-in low; data-out at the
  // pull-up). Only before the header is written, i.e. before the first change;
  // returns -1 afterwards.
  WireSet add_adapter(uint8_t bus, uint8_t device, uint8_t function);
  static std::string wire_name(uint8_t bus, uint8_t device, uint8_t function, Wire wire);

  // Records a level at a virtual time (now when omitted). Times earlier than
  // the last one written are moved up to it; unchanged levels write nothing.
  void change(WireSet set, Wire wire, bool level);
  void change(WireSet set, Wire wire, bool level, uint64_t at_ns);

  // Ends the file with a bare timestamp after the last change (at least the
  // present virtual time). The destructor calls it too. False when any of the
  // trace could not be written (a full disk): then error() says why.
  bool close();
  int error() const { return error_; }

 private:
  void write_header();
  bool writable() const { return file_ != nullptr && error_ == 0; }
  void check(int written);  // keeps the first failure's errno

  VirtualClock& clock_;
  std::FILE* file_ = nullptr;
  bool header_written_ = false;
  std::vector<std::string> names_;   // one per wire
  std::vector<std::string> codes_;   // short VCD identifiers, one per wire
  std::vector<bool> levels_;         // last level written, one per wire
  uint64_t last_time_ = 0;
  bool time_written_ = false;
  int error_ = 0;
};

}  // namespace vornax::sim
