// Reads and writes of an adapter register as an I/O port or as physical memory,
// and the port and physical-memory primitives beneath them.
#pragma once

#include <cstdint>

#include "hw/access_mode.h"
#include "platform/platform.h"

namespace vornax {

// The address is complete, with the base already added: a family A BAR1 of 0xE001 gives base
// 0xE000 and EEPROM register 0xE00E. The mode must match the space that address lies in.
uint32_t reg_read(Platform& p, uint32_t address, AccessMode mode);
void reg_write(Platform& p, uint32_t address, uint32_t value, AccessMode mode);

uint8_t reg_read8(Platform& p, uint32_t address, uint8_t target);
uint16_t reg_read16(Platform& p, uint32_t address, uint8_t target);
uint32_t reg_read32(Platform& p, uint32_t address, uint8_t target);
// Value comes before target and both are uint8_t here, so swapped arguments still compile.
void reg_write8(Platform& p, uint32_t address, uint8_t value, uint8_t target);
void reg_write16(Platform& p, uint32_t address, uint16_t value, uint8_t target);
void reg_write32(Platform& p, uint32_t address, uint32_t value, uint8_t target);

// Ports are 16 bits wide while register addresses are 32, so a larger address passed here silently
// loses its upper half.
uint8_t port_in8(Platform& p, uint16_t port);
uint16_t port_in16(Platform& p, uint16_t port);
uint32_t port_in32(Platform& p, uint16_t port);
void port_out8(Platform& p, uint16_t port, uint8_t value);
void port_out16(Platform& p, uint16_t port, uint16_t value);
void port_out32(Platform& p, uint16_t port, uint32_t value);

uint8_t phys_read8(Platform& p, uint32_t address);
uint16_t phys_read16(Platform& p, uint32_t address);
uint32_t phys_read32(Platform& p, uint32_t address);
void phys_write8(Platform& p, uint32_t address, uint8_t value);
void phys_write16(Platform& p, uint32_t address, uint16_t value);
void phys_write32(Platform& p, uint32_t address, uint32_t value);

}  // namespace vornax
