// Adapter register access by AccessMode (width, then port or physical memory),
// and the thin port and physical-memory operations beneath it.
#include "hw/register_access.h"

namespace vornax {
namespace {

// The low byte of the mode is the target and the width bits sit above it, so masking keeps them
// out of the comparison: 0x0401 gives 0x01, physical memory, and 0x0100 gives 0x00, a port.
uint8_t target_of(AccessMode mode) { return static_cast<uint8_t>(mode & kAccessTargetMask); }
// The whole byte is compared, not one bit of it, so a target of 0x03 is still a port.
bool is_memory(uint8_t target) { return target == kTargetPhysicalMemory; }
// A port number is the low 16 bits of the register address.
uint16_t port_of(uint32_t address) { return static_cast<uint16_t>(address); }

}  // namespace

// Widths are tested from the widest down, so a mode with both bits set, such as 0x0600, reads 32
// bits, and one with neither reads 8. Narrower results come back zero-extended.
uint32_t reg_read(Platform& p, uint32_t address, AccessMode mode) {
  if (mode & kAccessWidth32) return reg_read32(p, address, target_of(mode));
  if (mode & kAccessWidth16) return reg_read16(p, address, target_of(mode));
  return reg_read8(p, address, target_of(mode));
}

// The width tests must stay in the same order as in reg_read, or one mode could read and write
// different widths. Narrower writes drop the high bits: 0x12345678 in mode 0x0100 sends 0x78.
void reg_write(Platform& p, uint32_t address, uint32_t value, AccessMode mode) {
  if (mode & kAccessWidth32)
    reg_write32(p, address, value, target_of(mode));
  else if (mode & kAccessWidth16)
    reg_write16(p, address, static_cast<uint16_t>(value), target_of(mode));
  else
    reg_write8(p, address, static_cast<uint8_t>(value), target_of(mode));
}

// Memory gets the full 32-bit address, while a port keeps only its low 16 bits: 0x0001E000 becomes
// port 0xE000.
uint8_t reg_read8(Platform& p, uint32_t address, uint8_t target) {
  return is_memory(target) ? phys_read8(p, address) : port_in8(p, port_of(address));
}
uint16_t reg_read16(Platform& p, uint32_t address, uint8_t target) {
  return is_memory(target) ? phys_read16(p, address) : port_in16(p, port_of(address));
}
uint32_t reg_read32(Platform& p, uint32_t address, uint8_t target) {
  return is_memory(target) ? phys_read32(p, address) : port_in32(p, port_of(address));
}

void reg_write8(Platform& p, uint32_t address, uint8_t value, uint8_t target) {
  if (is_memory(target))
    phys_write8(p, address, value);
  else
    port_out8(p, port_of(address), value);
}
void reg_write16(Platform& p, uint32_t address, uint16_t value, uint8_t target) {
  if (is_memory(target))
    phys_write16(p, address, value);
  else
    port_out16(p, port_of(address), value);
}
// The value goes out as a single 32-bit operation on either path, never split into narrower ones
// here.
void reg_write32(Platform& p, uint32_t address, uint32_t value, uint8_t target) {
  if (is_memory(target))
    phys_write32(p, address, value);
  else
    port_out32(p, port_of(address), value);
}

// The port operations take a port number already cut to 16 bits and make no choice of target.
uint8_t port_in8(Platform& p, uint16_t port) { return p.ports.in8(port); }
uint16_t port_in16(Platform& p, uint16_t port) { return p.ports.in16(port); }
uint32_t port_in32(Platform& p, uint16_t port) { return p.ports.in32(port); }
void port_out8(Platform& p, uint16_t port, uint8_t value) { p.ports.out8(port, value); }
void port_out16(Platform& p, uint16_t port, uint16_t value) { p.ports.out16(port, value); }
void port_out32(Platform& p, uint16_t port, uint32_t value) { p.ports.out32(port, value); }

// Unlike the port operations, these pass the address on at its full 32 bits.
uint8_t phys_read8(Platform& p, uint32_t address) { return p.memory.read8(address); }
uint16_t phys_read16(Platform& p, uint32_t address) { return p.memory.read16(address); }
uint32_t phys_read32(Platform& p, uint32_t address) { return p.memory.read32(address); }
void phys_write8(Platform& p, uint32_t address, uint8_t value) { p.memory.write8(address, value); }
void phys_write16(Platform& p, uint32_t address, uint16_t value) { p.memory.write16(address, value); }
void phys_write32(Platform& p, uint32_t address, uint32_t value) { p.memory.write32(address, value); }

}  // namespace vornax
