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
Task<WordWrite> eeprom_write_checksum_word(EepromDevice d, uint16_t value);
// Recomputes the checksum from what the part holds and writes it.
Task<WordWrite> eeprom_update_checksum(EepromDevice d);

// A switch of the configuration word: the word's write, then the checksum's
// (made also when the word failed).
struct ConfigSwitch {
  WordWrite config;
  WordWrite checksum;
  bool written() const { return config.written() && checksum.written(); }
};
Task<ConfigSwitch> eeprom_disable_boot_rom(EepromDevice d);
Task<ConfigSwitch> eeprom_enable_boot_rom(EepromDevice d);
Task<ConfigSwitch> eeprom_disable_wol(EepromDevice d);
Task<ConfigSwitch> eeprom_enable_wol(EepromDevice d);

}  // namespace vornax
