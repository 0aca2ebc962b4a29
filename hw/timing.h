// Busy waits measured on the PC timer's channel-0 count (ticks of 838 ns).
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace vornax {

inline constexpr uint32_t kTickNanoseconds = 838;

uint16_t pit_read_counter(Platform& p);
void delay_ticks(Platform& p, uint16_t n);
void delay_us(Platform& p, uint16_t us);
void spin_delay(Platform& p);

}  // namespace vornax
