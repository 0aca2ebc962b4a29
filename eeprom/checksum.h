// The EEPROM word map, the checksum word and the configuration-word switches.
#pragma once

#include <cstdint>

#include "eeprom/eeprom_device.h"
#include "eeprom/microwire.h"

namespace vornax {

inline constexpr uint16_t kChecksumTarget = 0xBABA;  // 16-bit sum of all words
inline constexpr uint16_t kConfigWord = 0x0A;
inline constexpr uint16_t kConfigBootRomDisabled = 0x0800;
inline constexpr uint16_t kConfigWolEnabled = 0x0020;
inline constexpr uint16_t kPwaWord = 8;  // words 8 and 9
inline constexpr int kMaxEepromWords = 256;

// Like the protocol's operations, these are tasks of the part's lane.
Task<uint16_t> eeprom_compute_checksum(EepromDevice d);
Task<uint16_t> eeprom_read_checksum_word(EepromDevice d);
Task<EepromWriteStatus> eeprom_write_checksum_word(EepromDevice d, uint16_t value);
Task<EepromWriteStatus> eeprom_update_checksum(EepromDevice d);

// Each writes the configuration word and then the checksum word; the status
// is the first of the two writes that failed.
Task<EepromWriteStatus> eeprom_disable_boot_rom(EepromDevice d);
Task<EepromWriteStatus> eeprom_enable_boot_rom(EepromDevice d);
Task<EepromWriteStatus> eeprom_disable_wol(EepromDevice d);
Task<EepromWriteStatus> eeprom_enable_wol(EepromDevice d);

}  // namespace vornax
