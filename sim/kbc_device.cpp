// The simulated keyboard controller: input buffer timing, the output-port
// command and the A20 gate.
#include "sim/kbc_device.h"

#include <string>

#include "common/format_text.h"
#include "sim/sim_fault.h"

namespace vornax::sim {
namespace {

constexpr uint8_t kFloatingByte = 0xFF;
constexpr uint8_t kEmptyOutputBuffer = 0x00;

}  // namespace

// The clock and the cost table are kept by reference, so both must outlive the controller.
KeyboardController::KeyboardController(VirtualClock& clock, const AccessCosts& costs, bool stuck,
                                       bool a20_at_start)
    : clock_(clock),
      costs_(costs),
      stuck_(stuck),
      output_port_(a20_at_start ? kOutputPortA20On : kOutputPortA20Off) {
  // A hung controller: a byte sits in its input buffer from power-on and never leaves.
  if (stuck_) input_ = InputByte{0x00, false, 0};
}

// Nothing runs in the background: public queries, port reads and byte-wide port writes call this
// first, so a due byte takes effect when somebody next looks. One check is enough because the
// buffer holds a single byte. The stuck test matters because a stuck controller's byte is stamped
// 0 and would otherwise be due at once.
void KeyboardController::catch_up() {
  if (!input_ || stuck_ || clock_.now_ns() < input_->taken_at_ns) return;
  const InputByte byte = *input_;
  // Emptied before the byte is acted on, since on_data may throw and the buffer must not still
  // hold the byte then.
  input_.reset();
  if (byte.is_command)
    on_command(byte.value);
  else
    on_data(byte.value);
}

void KeyboardController::on_command(uint8_t command) {
  if (command == kCmdWriteOutputPort) {
    state_ = State::kAwaitingOutputPort;
    return;
  }
  violations_.record(format_text("keyboard controller command 0x%02X: only 0xD1 is expected", command));
  // An unexpected command also cancels a pending 0xD1, so the next data byte is reported instead
  // of reaching the output port.
  state_ = State::kIdle;
}

void KeyboardController::on_data(uint8_t value) {
  if (state_ != State::kAwaitingOutputPort) {
    violations_.record(format_text("data byte 0x%02X with no command: it would go to the keyboard", value));
    return;
  }
  state_ = State::kIdle;
  output_port_ = value;
  if (!(value & kOutputResetHigh))
    throw Fault(format_text("keyboard controller output port 0x%02X has the reset line (bit 0) low: the machine resets",
                         value));
}

void KeyboardController::on_input(uint8_t value, bool is_command) {
  // Must precede the full check: a byte already due leaves room for this one.
  catch_up();
  ++bytes_written_;
  if (input_) {
    violations_.record(format_text("byte 0x%02X written while the input buffer was full: it is lost", value));
    return;
  }
  // With a cost of 500 ns, a byte written at 1000 ns shows as full up to 1499 ns and is taken at
  // 1500 ns.
  input_ = InputByte{value, is_command, clock_.now_ns() + costs_.kbc_accept_ns};
  last_was_command_ = is_command;
}

// Does not catch up itself, so io_read does so beforehand. A waiting command reads as 0x1E, and as
// 0x1C once taken.
uint8_t KeyboardController::status() const {
  uint8_t s = kStatusSystemFlag | kStatusNotInhibited;
  if (input_) s |= kStatusInputFull;
  if (last_was_command_) s |= kStatusLastWasCommand;
  return s;
}

bool KeyboardController::a20_enabled() {
  catch_up();
  return (output_port_ & kOutputA20) != 0;
}

KeyboardController::State KeyboardController::state() {
  catch_up();
  return state_;
}

uint8_t KeyboardController::output_port() {
  catch_up();
  return output_port_;
}

bool KeyboardController::input_full() {
  catch_up();
  return input_.has_value();
}

uint32_t KeyboardController::io_read(uint16_t port, unsigned width_bytes) {
  ++accesses_;
  catch_up();
  if (width_bytes != 1) {
    violations_.record(format_text("keyboard controller port 0x%02X read wider than a byte", port));
    return kFloatingByte;
  }
  if (port == kStatusPort) {
    ++status_reads_;
    return status();
  }
  violations_.record("read of the keyboard controller's empty output buffer");
  return kEmptyOutputBuffer;
}

void KeyboardController::io_write(uint16_t port, uint32_t value, unsigned width_bytes) {
  ++accesses_;
  if (width_bytes != 1) {
    violations_.record(format_text("keyboard controller port 0x%02X written wider than a byte", port));
    return;
  }
  // The port alone tells command from data; the value's upper bits are dropped.
  on_input(static_cast<uint8_t>(value), port == kStatusPort);
}

}  // namespace vornax::sim
