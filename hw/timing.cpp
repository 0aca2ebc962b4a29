// Busy waits on the PC timer's channel-0 count, which drops by 2 per 838 ns
// timer tick and wraps; elapsed counts are a modulo-65536 difference.
#include "hw/timing.h"

namespace vornax {
namespace {

constexpr uint32_t kNsPerUs = 1000;
constexpr uint32_t kHalfTickNs = kTickNanoseconds / 2;  // rounds us -> ticks to the nearest tick
constexpr uint32_t kSpinIterations = 4096;

}  // namespace

uint16_t pit_read_counter(Platform& p) { return p.timer.read_count(); }

void delay_ticks(Platform& p, uint16_t n) {
  const uint16_t target = ticks_to_counts(n);
  const uint16_t start = pit_read_counter(p);
  uint16_t current = start;
  while (!counts_elapsed(start, current, target)) current = pit_read_counter(p);
}

void delay_us(Platform& p, uint16_t us) {
  const uint32_t ticks = (static_cast<uint32_t>(us) * kNsPerUs + kHalfTickNs) / kTickNanoseconds;
  delay_ticks(p, static_cast<uint16_t>(ticks));
}

void spin_delay(Platform& p) {
  // A counted loop whose counter the compiler must keep in a register and
  // count down: the empty asm claims to change it on every pass.
  for (uint32_t left = kSpinIterations; left != 0; --left) asm volatile("" : "+r"(left));
  p.timer.spin_done();
}

}  // namespace vornax
