// The Microwire serial EEPROM protocol, driven bit by bit through an adapter's
// EEPROM control register: word reads, erase-write-verify, size detection.
#pragma once

#include <cstdint>

#include "hw/access_mode.h"
#include "platform/platform.h"

namespace vornax {

// Lines of the EEPROM control register (the same for both adapter families).
inline constexpr uint32_t kEeClock = 0x01;    // SK, to the EEPROM
inline constexpr uint32_t kEeSelect = 0x02;   // CS, to the EEPROM
inline constexpr uint32_t kEeDataIn = 0x04;   // DI, to the EEPROM
inline constexpr uint32_t kEeDataOut = 0x08;  // DO, from the EEPROM; 1 = ready after programming

void eeprom_read_words(Platform& p, uint32_t reg, int16_t words, uint16_t first, uint16_t* out,
                       int16_t count, AccessMode mode);
void eeprom_write_word(Platform& p, uint32_t reg, int16_t words, uint16_t address, uint16_t value,
                       AccessMode mode);
int16_t eeprom_detect_size(Platform& p, uint32_t reg, AccessMode mode);

}  // namespace vornax
