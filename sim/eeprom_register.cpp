// The simulated EEPROM control register: latches what is written, passes the
// three output lines to the part and reads data-out back from it.
#include "sim/eeprom_register.h"

namespace vornax::sim {
namespace {
uint32_t low_bytes_mask(unsigned width_bytes) {
  return width_bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * width_bytes)) - 1u;
}
}  // namespace

EepromControlRegister::EepromControlRegister(VirtualClock& clock, EepromModel& model)
    : clock_(clock), model_(model) {}

void EepromControlRegister::attach_trace(VcdTrace& trace, VcdTrace::WireSet wires) {
  trace_ = &trace;
  wires_ = wires;
  trace_lines();
}

uint32_t EepromControlRegister::io_read(uint16_t, unsigned width_bytes) { return read(width_bytes); }
void EepromControlRegister::io_write(uint16_t, uint32_t value, unsigned width_bytes) {
  write(value, width_bytes);
}
uint32_t EepromControlRegister::mem_read(uint32_t, unsigned width_bytes) { return read(width_bytes); }
void EepromControlRegister::mem_write(uint32_t, uint32_t value, unsigned width_bytes) {
  write(value, width_bytes);
}

uint32_t EepromControlRegister::read(unsigned width_bytes) {
  ++reads_;
  const bool data_out = model_.data_out();
  trace_lines();
  const uint32_t v = (value_ & ~kDataOut) | (data_out ? kDataOut : 0u);
  return v & low_bytes_mask(width_bytes);
}

void EepromControlRegister::write(uint32_t value, unsigned width_bytes) {
  ++writes_;
  const uint32_t mask = low_bytes_mask(width_bytes);
  value_ = (value_ & ~mask) | (value & mask);
  model_.set_lines((value_ & kSelect) != 0, (value_ & kClock) != 0, (value_ & kDataIn) != 0);
  trace_lines();
}

void EepromControlRegister::trace_lines() {
  if (!trace_) return;
  const uint64_t now = clock_.now_ns();
  // A data-out change the part made between two accesses (a programming cycle
  // ending) is stamped with the time it happened.
  trace_->change(wires_, VcdTrace::Wire::kDo, model_.data_out(), model_.data_out_changed_ns());
  trace_->change(wires_, VcdTrace::Wire::kCs, (value_ & kSelect) != 0, now);
  trace_->change(wires_, VcdTrace::Wire::kSk, (value_ & kClock) != 0, now);
  trace_->change(wires_, VcdTrace::Wire::kDi, (value_ & kDataIn) != 0, now);
}

}  // namespace vornax::sim
