// The EEPROM checksum word and the switches of the configuration word. The
// checksum word (the last word) makes the 16-bit sum of all words 0xBABA; it is
// always recomputed from what the EEPROM holds at that moment.
#include "eeprom/checksum.h"

#include <algorithm>
#include <array>

#include "eeprom/microwire.h"

namespace vornax {
namespace {

uint16_t checksum_address(int16_t words) { return static_cast<uint16_t>(words - 1); }

// Reads word 0x0A, sets and clears the given bits, writes it back (also when
// nothing changed) and stores a fresh checksum.
void switch_config_bits(Platform& p, uint32_t reg, int16_t words, AccessMode mode, uint16_t set,
                        uint16_t clear) {
  uint16_t config = 0;
  eeprom_read_words(p, reg, words, kConfigWord, &config, 1, mode);
  config = static_cast<uint16_t>((config | set) & ~clear);
  eeprom_write_word(p, reg, words, kConfigWord, config, mode);
  eeprom_write_checksum_word(p, reg, words, eeprom_compute_checksum(p, reg, words, mode), mode);
}

}  // namespace

uint16_t eeprom_compute_checksum(Platform& p, uint32_t reg, int16_t words, AccessMode mode) {
  // Size detection never yields more than 256 words; a larger count is cut to
  // the buffer rather than read past it.
  std::array<uint16_t, kMaxEepromWords> buffer{};
  const int16_t count = static_cast<int16_t>(std::min<int>(words, kMaxEepromWords));
  eeprom_read_words(p, reg, words, 0, buffer.data(), count, mode);
  uint16_t sum = 0;
  for (int i = 0; i < count - 1; ++i) sum = static_cast<uint16_t>(sum + buffer[static_cast<size_t>(i)]);
  return static_cast<uint16_t>(kChecksumTarget - sum);
}

uint16_t eeprom_read_checksum_word(Platform& p, uint32_t reg, int16_t words, AccessMode mode) {
  uint16_t value = 0;
  eeprom_read_words(p, reg, words, checksum_address(words), &value, 1, mode);
  return value;
}

uint16_t eeprom_write_checksum_word(Platform& p, uint32_t reg, int16_t words, uint16_t value,
                                    AccessMode mode) {
  eeprom_write_word(p, reg, words, checksum_address(words), value, mode);
  return value;
}

int16_t eeprom_update_checksum(Platform& p, const AdapterRecord& record) {
  const uint16_t value =
      eeprom_compute_checksum(p, record.eeprom_reg, record.eeprom_words, record.access_mode);
  eeprom_write_checksum_word(p, record.eeprom_reg, record.eeprom_words, value, record.access_mode);
  return 0;
}

void eeprom_disable_boot_rom(Platform& p, uint32_t reg, int16_t words, AccessMode mode) {
  switch_config_bits(p, reg, words, mode, kConfigBootRomDisabled, 0);
}

void eeprom_enable_boot_rom(Platform& p, uint32_t reg, int16_t words, AccessMode mode) {
  switch_config_bits(p, reg, words, mode, 0, kConfigBootRomDisabled);
}

void eeprom_disable_wol(Platform& p, uint32_t reg, int16_t words, AccessMode mode) {
  switch_config_bits(p, reg, words, mode, 0, kConfigWolEnabled);
}

void eeprom_enable_wol(Platform& p, uint32_t reg, int16_t words, AccessMode mode) {
  switch_config_bits(p, reg, words, mode, kConfigWolEnabled, 0);
}

}  // namespace vornax
