// An adapter's EEPROM control register on the simulated PC: the bits for the
// select, clock and data-in lines go to the EEPROM model; the data-out bit
// reads the line as the part drives it. Every other bit keeps what was last
// written, so a write that does not preserve the register's other bits shows.
// Family A maps it as an 8-bit I/O port, family B as a 32-bit memory register;
// either way it sits at one address and an access of width w covers its low w
// bytes.
#pragma once

#include <cstdint>

#include "sim/eeprom_model.h"
#include "sim/sim_device.h"
#include "sim/vcd_trace.h"
#include "sim/virtual_clock.h"

namespace vornax::sim {

class EepromControlRegister : public IoDevice, public MemDevice {
 public:
  // Register bits wired to the part.
  static constexpr uint32_t kClock = 0x01;
  static constexpr uint32_t kSelect = 0x02;
  static constexpr uint32_t kDataIn = 0x04;
  static constexpr uint32_t kDataOut = 0x08;

  EepromControlRegister(VirtualClock& clock, EepromModel& model);

  // Traces the lines from now on on the given wire set of the trace.
  void attach_trace(VcdTrace& trace, VcdTrace::WireSet wires);

  uint32_t written() const { return value_; }  // as last written, data-out bit included
  uint64_t reads() const { return reads_; }
  uint64_t writes() const { return writes_; }

  uint32_t io_read(uint16_t port, unsigned width_bytes) override;
  void io_write(uint16_t port, uint32_t value, unsigned width_bytes) override;
  uint32_t mem_read(uint32_t address, unsigned width_bytes) override;
  void mem_write(uint32_t address, uint32_t value, unsigned width_bytes) override;

 private:
  uint32_t read(unsigned width_bytes);
  void write(uint32_t value, unsigned width_bytes);
  void trace_lines();

  VirtualClock& clock_;
  EepromModel& model_;
  VcdTrace* trace_ = nullptr;
  VcdTrace::WireSet wires_ = -1;
  uint32_t value_ = 0;
  uint64_t reads_ = 0;
  uint64_t writes_ = 0;
};

}  // namespace vornax::sim
