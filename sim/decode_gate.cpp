// Command-register gating of a simulated PCI function's windows.
#include "sim/decode_gate.h"

namespace vornax::sim {
namespace {
// Passes an access to the attached device while the function's command register enables the gate's
// space, looked up afresh at each access. A closed gate counts the access, drops writes and
// answers reads with ones of the access's width, 0xFF for one byte. Four bytes are a case apart
// because shifting a 32-bit value by 32 is undefined.
uint32_t all_ones(unsigned width_bytes) {
  return width_bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * width_bytes)) - 1u;
}
}  // namespace

bool DecodeGate::open() const {
  const uint16_t enable =
      space_ == Space::kIo ? PciConfigSpace::kCommandIoSpace : PciConfigSpace::kCommandMemorySpace;
  return (function_.command() & enable) != 0;
}

uint32_t DecodeGate::io_read(uint16_t port, unsigned width_bytes) {
  if (open() && io_) return io_->io_read(port, width_bytes);
  // An open gate with no device also reads as ones, but is not counted as refused.
  if (!open()) ++refused_;
  return all_ones(width_bytes);
}

void DecodeGate::io_write(uint16_t port, uint32_t value, unsigned width_bytes) {
  if (open() && io_)
    io_->io_write(port, value, width_bytes);
  else if (!open())
    ++refused_;
}

uint32_t DecodeGate::mem_read(uint32_t address, unsigned width_bytes) {
  if (open() && mem_) return mem_->mem_read(address, width_bytes);
  if (!open()) ++refused_;
  return all_ones(width_bytes);
}

void DecodeGate::mem_write(uint32_t address, uint32_t value, unsigned width_bytes) {
  if (open() && mem_)
    mem_->mem_write(address, value, width_bytes);
  else if (!open())
    ++refused_;
}

}  // namespace vornax::sim
