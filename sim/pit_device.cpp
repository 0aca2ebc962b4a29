// The simulated timer's channel 0: count from the virtual clock, counter latch.
#include "sim/pit_device.h"

#include <stdexcept>
#include <string>

#include "common/format_text.h"

namespace vornax::sim {
namespace {

constexpr uint8_t kFloatingByte = 0xFF;
constexpr unsigned kByteShift = 8;

}  // namespace

// Out of line and marked cold: the message is built only on this path, so the
// latch-and-read path a wait takes a million times per image stays a few
// instructions with no stack frame to set up.
[[gnu::cold, gnu::noinline]] uint8_t PitDevice::violation(const char* format, unsigned value) {
  violations_.record(format_text(format, value));
  return kFloatingByte;
}

PitDevice::PitDevice(VirtualClock& clock, uint16_t start_count) : clock_(clock), start_count_(start_count) {
  if (start_count % kCountsPerTick != 0)
    throw std::invalid_argument("PitDevice: a mode-3 count with an even reload is always even");
}

uint16_t PitDevice::count() const {
  const uint64_t ticks = clock_.now_ns() / kTickNs;
  return static_cast<uint16_t>(start_count_ - static_cast<uint16_t>(ticks * kCountsPerTick));
}

void PitDevice::on_command(uint8_t command) {
  if (command != kLatchChannel0) {
    violation("timer command 0x%02X: only the channel-0 latch is expected", command);
    return;
  }
  if (state_ != State::kFree) {
    // The 8254 ignores a second latch until the first one has been read.
    violation("channel 0 latched again before the latched count was read", 0);
    return;
  }
  latched_ = count();
  state_ = State::kLatchedLowNext;
  ++latches_;
}

uint8_t PitDevice::on_channel0_read() {
  switch (state_) {
    case State::kLatchedLowNext:
      state_ = State::kLatchedHighNext;
      return static_cast<uint8_t>(latched_);
    case State::kLatchedHighNext:
      state_ = State::kFree;
      return static_cast<uint8_t>(latched_ >> kByteShift);
    case State::kFree:
      break;
  }
  return on_unlatched_read();
}

[[gnu::cold, gnu::noinline]] uint8_t PitDevice::on_unlatched_read() {
  violation("channel 0 read without a latch: its two bytes may come from different counts", 0);
  const uint16_t now = count();
  const uint8_t byte = free_high_next_ ? static_cast<uint8_t>(now >> kByteShift) : static_cast<uint8_t>(now);
  free_high_next_ = !free_high_next_;
  return byte;
}

void PitDevice::on_channel_write(uint16_t port) {
  violation("write to timer port 0x%02X: the timer is never programmed", port);
}

uint32_t PitDevice::io_read(uint16_t port, unsigned width_bytes) {
  if (width_bytes != 1) return violation("timer port 0x%02X read wider than a byte", port);
  if (port == kChannel0Port) return on_channel0_read();
  return violation("unexpected read of timer port 0x%02X", port);
}

void PitDevice::io_write(uint16_t port, uint32_t value, unsigned width_bytes) {
  if (width_bytes != 1) {
    violation("timer port 0x%02X written wider than a byte", port);
    return;
  }
  if (port == kCommandPort)
    on_command(static_cast<uint8_t>(value));
  else
    on_channel_write(port);
}

}  // namespace vornax::sim
