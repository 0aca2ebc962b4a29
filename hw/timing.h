// Busy waits measured on the PC timer's channel-0 count (ticks of 838 ns).
#pragma once

#include <cstdint>

#include "platform/pc_hardware.h"
#include "platform/platform.h"

namespace vornax {

// The count a wait of n ticks must see drop, doubled in 16 bits as on the
// target (n of 32768 or more wraps).
constexpr uint16_t ticks_to_counts(uint16_t n) { return static_cast<uint16_t>(n * kCountsPerTick); }
// Whether the count has dropped by target since start; the count runs down
// and wraps, so the modulo-65536 difference stays right across the wrap.
inline bool counts_elapsed(uint16_t start, uint16_t now, uint16_t target) {
  return static_cast<uint16_t>(start - now) >= target;
}

uint16_t pit_read_counter(Platform& p);
void delay_ticks(Platform& p, uint16_t n);
void delay_us(Platform& p, uint16_t us);
void spin_delay(Platform& p);

}  // namespace vornax
