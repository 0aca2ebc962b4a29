// Channel 0 of the simulated PC's programmable interval timer (ports
// 0x40-0x43) as the BIOS leaves it: mode 3 (square wave) with reload 65536.
// The count is derived from the virtual clock: it drops by 2 per 838 ns tick
// and wraps from 2 to 0 (65536). The counter-latch command freezes a copy
// that is read low byte, then high byte. Anything else the system never does
// (programming a channel, other commands, reading without a latch) counts as
// a violation and is answered as an 8254 would.
#pragma once

#include <cstdint>

#include "sim/sim_device.h"
#include "sim/violation_log.h"
#include "sim/virtual_clock.h"

namespace vornax::sim {

class PitDevice : public IoDevice {
 public:
  static constexpr uint16_t kChannel0Port = 0x40;
  static constexpr uint16_t kCommandPort = 0x43;
  static constexpr uint8_t kLatchChannel0 = 0x00;  // SC=00 (channel 0), RW=00 (latch)
  static constexpr uint64_t kTickNs = 838;         // one period of the 1.193182 MHz input
  static constexpr uint16_t kCountsPerTick = 2;    // mode 3 with an even reload

  enum class State {
    kFree,            // no latch: reads see the running count (lo/hi flip-flop)
    kLatchedLowNext,  // latched, low byte not read yet
    kLatchedHighNext, // latched, low byte read
  };

  // `start_count` is the (even) count at virtual time 0.
  explicit PitDevice(VirtualClock& clock, uint16_t start_count = 0);

  uint16_t count() const;  // the running count now
  State state() const { return state_; }
  uint64_t latches() const { return latches_; }
  const ViolationLog& violations() const { return violations_; }

  uint32_t io_read(uint16_t port, unsigned width_bytes) override;
  void io_write(uint16_t port, uint32_t value, unsigned width_bytes) override;

 private:
  void on_command(uint8_t command);
  uint8_t on_channel0_read();
  uint8_t on_unlatched_read();
  uint8_t violation(const char* format, unsigned value);  // records; answers a floating byte
  void on_channel_write(uint16_t port);

  VirtualClock& clock_;
  uint16_t start_count_;
  State state_ = State::kFree;
  uint16_t latched_ = 0;
  bool free_high_next_ = false;  // the lo/hi flip-flop of unlatched reads
  uint64_t latches_ = 0;
  ViolationLog violations_;
};

}  // namespace vornax::sim
