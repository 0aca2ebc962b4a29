// The register routes and the lines' way to rest.
#include "platform/linux/register_route.h"

#include "platform/pc_hardware.h"

namespace vornax {
namespace {

constexpr unsigned kMaxWidth = 4;

// Width 1 gives 0xFF and width 2 gives 0xFFFF. Width 4 is handled apart because shifting a 32-bit
// value by 32 is undefined.
uint32_t width_mask(unsigned width_bytes) {
  return width_bytes >= kMaxWidth ? 0xFFFFFFFFu : (uint32_t{1} << (8 * width_bytes)) - 1;
}

}  // namespace

void put_lines_at_rest(RegisterRoute& route) {
  uint32_t lines = 0;
  if (!route.read(lines)) return;
  route.write(lines & ~kEeClock);
  // Read again so that the second write starts from the register as it is after the clock fell. If
  // this read fails, the clock is already low but select and data-in stay as they were.
  if (!route.read(lines)) return;
  route.write(lines & ~(kEeSelect | kEeDataIn));
}

bool ResourceFileRoute::read(uint32_t& value) {
  uint8_t bytes[kMaxWidth] = {};
  // A short count fails just like a negative errno, so a partly read register is never returned.
  if (sys_.pread(fd_, bytes, width_, offset_) != static_cast<long>(width_)) return false;
  // Assembled low byte first: bytes 0x34 0x12 at width 2 give 0x1234. The top byte is widened to
  // unsigned first, because shifting it as an int could run into the sign bit.
  value = static_cast<uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t{bytes[3]} << 24) &
          width_mask(width_);
  return true;
}

void ResourceFileRoute::write(uint32_t value) {
  uint8_t bytes[kMaxWidth] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  sys_.pwrite(fd_, bytes, width_, offset_);
}

bool PortRoute::read(uint32_t& value) {
  value = width_ == 4 ? ports_.in32(port_) : width_ == 2 ? ports_.in16(port_) : ports_.in8(port_);
  return true;
}

void PortRoute::write(uint32_t value) {
  if (width_ == 4)
    ports_.out32(port_, value);
  else if (width_ == 2)
    ports_.out16(port_, static_cast<uint16_t>(value));
  else
    ports_.out8(port_, static_cast<uint8_t>(value));
}

bool MemoryRoute::read(uint32_t& value) {
  value = width_ == 4 ? memory_.read32(address_) : width_ == 2 ? memory_.read16(address_) : memory_.read8(address_);
  return true;
}

void MemoryRoute::write(uint32_t value) {
  if (width_ == 4)
    memory_.write32(address_, value);
  else if (width_ == 2)
    memory_.write16(address_, static_cast<uint16_t>(value));
  else
    memory_.write8(address_, static_cast<uint8_t>(value));
}

}  // namespace vornax
