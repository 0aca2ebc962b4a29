// The simulated PC's keyboard controller (8042) at ports 0x60 and 0x64, as far
// as the A20 gate needs it. A byte written to either port fills the input
// buffer (status bit 0x02); the controller's firmware takes it out after a
// short virtual time and acts on it: command 0xD1 makes the next data byte the
// new output port, whose bit 1 gates address line 20 and whose bit 0 low
// resets the machine. A stuck controller has its input buffer full from
// power-on and never empties it.
// Accesses are counted so tests can see when the controller was addressed.
#pragma once

#include <cstdint>
#include <optional>

#include "sim/a20_gate.h"
#include "sim/sim_bus.h"
#include "sim/sim_device.h"
#include "sim/violation_log.h"
#include "sim/virtual_clock.h"

namespace vornax::sim {

class KeyboardController : public IoDevice, public A20Gate {
 public:
  static constexpr uint16_t kDataPort = 0x60;
  static constexpr uint16_t kStatusPort = 0x64;
  static constexpr uint8_t kStatusOutputFull = 0x01;
  static constexpr uint8_t kStatusInputFull = 0x02;
  static constexpr uint8_t kStatusSystemFlag = 0x04;  // set once POST passed
  static constexpr uint8_t kStatusLastWasCommand = 0x08;
  static constexpr uint8_t kStatusNotInhibited = 0x10;  // keyboard lock switch open
  static constexpr uint8_t kCmdWriteOutputPort = 0xD1;
  static constexpr uint8_t kOutputResetHigh = 0x01;  // bit 0 low pulses the processor's reset
  static constexpr uint8_t kOutputA20 = 0x02;
  static constexpr uint8_t kOutputPortA20Off = 0xDD;  // what the BIOS leaves: A20 closed
  static constexpr uint8_t kOutputPortA20On = 0xDF;

  enum class State {
    kIdle,                // waiting for a command
    kAwaitingOutputPort,  // 0xD1 taken: the next data byte is the output port
  };

  KeyboardController(VirtualClock& clock, const AccessCosts& costs, bool stuck, bool a20_at_start);

  bool a20_enabled() override;
  State state();
  uint8_t output_port();
  bool input_full();

  uint64_t accesses() const { return accesses_; }
  uint64_t status_reads() const { return status_reads_; }
  uint64_t bytes_written() const { return bytes_written_; }
  const ViolationLog& violations() const { return violations_; }

  uint32_t io_read(uint16_t port, unsigned width_bytes) override;
  void io_write(uint16_t port, uint32_t value, unsigned width_bytes) override;

 private:
  struct InputByte {
    uint8_t value;
    bool is_command;
    uint64_t taken_at_ns;  // when the firmware picks it up
  };

  void catch_up();  // lets the firmware take a byte whose time has come
  void on_input(uint8_t value, bool is_command);
  void on_command(uint8_t command);
  void on_data(uint8_t value);
  uint8_t status() const;

  VirtualClock& clock_;
  const AccessCosts& costs_;
  const bool stuck_;
  State state_ = State::kIdle;
  uint8_t output_port_;
  std::optional<InputByte> input_;
  bool last_was_command_ = false;
  uint64_t accesses_ = 0;
  uint64_t status_reads_ = 0;
  uint64_t bytes_written_ = 0;
  ViolationLog violations_;
};

}  // namespace vornax::sim
