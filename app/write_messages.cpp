// Saying which EEPROM word write failed, and how.
#include "app/write_messages.h"

#include "platform/console_print.h"

namespace vornax {

void print_word_write(Platform& p, const WordWrite& write, std::vector<uint16_t>* failed) {
  // Both kinds of failure are recorded here, before the switch, so a timeout also leaves its word
  // number in the list.
  if (failed != nullptr && !write.written()) failed->push_back(write.address);
  switch (write.status) {
    case EepromWriteStatus::kWritten:
      return;
    case EepromWriteStatus::kTimedOut:
      con_printf(p, "EEPROM Command timed out.");
      return;
    case EepromWriteStatus::kVerifyFailed:
      con_printf(p, "Error: Writing EEPROM addr %02X failed.", static_cast<unsigned>(write.address));
      return;
  }
}

void print_config_switch(Platform& p, const ConfigSwitch& done, std::vector<uint16_t>* failed) {
  // The checksum write is reported even when the config write failed, so one switch can print two
  // messages and add two numbers, config first.
  print_word_write(p, done.config, failed);
  print_word_write(p, done.checksum, failed);
}

}  // namespace vornax
