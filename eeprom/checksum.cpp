// The EEPROM checksum word and the switches of the configuration word. The
// checksum word (the last word) makes the 16-bit sum of all words 0xBABA; it is
// always recomputed from what the EEPROM holds at that moment.
#include "eeprom/checksum.h"

#include <algorithm>
#include <array>

namespace vornax {
namespace {

uint16_t checksum_address(int16_t words) { return static_cast<uint16_t>(words - 1); }

// Reads word 0x0A, sets and clears the given bits, writes it back (also when
// nothing changed) and stores a fresh checksum, also when the word failed.
Task<ConfigSwitch> switch_config_bits(EepromDevice d, uint16_t set, uint16_t clear) {
  uint16_t config = 0;
  co_await eeprom_read_words(d, kConfigWord, &config, 1);
  config = static_cast<uint16_t>((config | set) & ~clear);
  ConfigSwitch done;
  done.config = co_await eeprom_write_word(d, kConfigWord, config);
  done.checksum = co_await eeprom_update_checksum(d);
  co_return done;
}

}  // namespace

Task<uint16_t> eeprom_compute_checksum(EepromDevice d) {
  // Size detection never yields more than 256 words; a larger count is cut to
  // the buffer rather than read past it.
  std::array<uint16_t, kMaxEepromWords> buffer{};
  const int16_t count = static_cast<int16_t>(std::min<int>(d.words, kMaxEepromWords));
  co_await eeprom_read_words(d, 0, buffer.data(), count);
  uint16_t sum = 0;
  for (int i = 0; i < count - 1; ++i) sum = static_cast<uint16_t>(sum + buffer[static_cast<size_t>(i)]);
  co_return static_cast<uint16_t>(kChecksumTarget - sum);
}

Task<uint16_t> eeprom_read_checksum_word(EepromDevice d) {
  uint16_t value = 0;
  co_await eeprom_read_words(d, checksum_address(d.words), &value, 1);
  co_return value;
}

Task<WordWrite> eeprom_write_checksum_word(EepromDevice d, uint16_t value) {
  return eeprom_write_word(d, checksum_address(d.words), value);
}

Task<WordWrite> eeprom_update_checksum(EepromDevice d) {
  const uint16_t value = co_await eeprom_compute_checksum(d);
  co_return co_await eeprom_write_checksum_word(d, value);
}

Task<ConfigSwitch> eeprom_disable_boot_rom(EepromDevice d) {
  return switch_config_bits(d, kConfigBootRomDisabled, 0);
}

Task<ConfigSwitch> eeprom_enable_boot_rom(EepromDevice d) {
  return switch_config_bits(d, 0, kConfigBootRomDisabled);
}

Task<ConfigSwitch> eeprom_disable_wol(EepromDevice d) {
  return switch_config_bits(d, 0, kConfigWolEnabled);
}

Task<ConfigSwitch> eeprom_enable_wol(EepromDevice d) {
  return switch_config_bits(d, kConfigWolEnabled, 0);
}

}  // namespace vornax
