// Latches and reads channel 0 of the PC timer through ports 0x43 and 0x40.
#include "sim/pit_timer.h"

#include "sim/pc_io_ports.h"

namespace vornax::sim {

uint16_t PitTimer::read_count() {
  // The latch freezes a copy of the count so the two byte reads belong together.
  ports_.out8(kPitCommandPort, kPitLatchChannel0);
  const uint8_t low = ports_.in8(kPitChannel0Port);
  const uint8_t high = ports_.in8(kPitChannel0Port);
  return static_cast<uint16_t>(high << 8 | low);
}

}  // namespace vornax::sim
