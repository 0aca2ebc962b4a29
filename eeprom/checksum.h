// The EEPROM word map, the checksum word and the configuration-word switches.
#pragma once

#include <cstdint>

#include "hw/access_mode.h"
#include "pci/adapter_table.h"
#include "platform/platform.h"

namespace vornax {

inline constexpr uint16_t kChecksumTarget = 0xBABA;  // 16-bit sum of all words
inline constexpr uint16_t kConfigWord = 0x0A;
inline constexpr uint16_t kConfigBootRomDisabled = 0x0800;
inline constexpr uint16_t kConfigWolEnabled = 0x0020;
inline constexpr uint16_t kPwaWord = 8;  // words 8 and 9
inline constexpr int kMaxEepromWords = 256;

uint16_t eeprom_compute_checksum(Platform& p, uint32_t reg, int16_t words, AccessMode mode);
uint16_t eeprom_read_checksum_word(Platform& p, uint32_t reg, int16_t words, AccessMode mode);
uint16_t eeprom_write_checksum_word(Platform& p, uint32_t reg, int16_t words, uint16_t value,
                                    AccessMode mode);
int16_t eeprom_update_checksum(Platform& p, const AdapterRecord& record);

void eeprom_disable_boot_rom(Platform& p, uint32_t reg, int16_t words, AccessMode mode);
void eeprom_enable_boot_rom(Platform& p, uint32_t reg, int16_t words, AccessMode mode);
void eeprom_disable_wol(Platform& p, uint32_t reg, int16_t words, AccessMode mode);
void eeprom_enable_wol(Platform& p, uint32_t reg, int16_t words, AccessMode mode);

}  // namespace vornax
