// The messages of EEPROM word writes that failed, printed right where the
// write ended and with no line end, so the line the operation prints next
// follows on: "EEPROM Command timed out." when the part never showed ready,
// "Error: Writing EEPROM addr 0A failed." when the word reads back otherwise.
#pragma once

#include <cstdint>
#include <vector>

#include "eeprom/checksum.h"
#include "eeprom/microwire.h"
#include "files/word_write_report.h"
#include "platform/platform.h"

namespace vornax {

// Prints nothing for a word that was written. A failed word's number is
// also added to `failed`, when given, for the run's record.
void print_word_write(Platform& p, const WordWrite& write, std::vector<uint16_t>* failed = nullptr);
void print_config_switch(Platform& p, const ConfigSwitch& done, std::vector<uint16_t>* failed = nullptr);

// For the files/ operations that program several words: each word's message
// as its write ends.
class PrintedWordWrites final : public WordWriteReport {
 public:
  explicit PrintedWordWrites(Platform& p, std::vector<uint16_t>* failed = nullptr) : platform_(p), failed_(failed) {}
  void report(const WordWrite& write) override { print_word_write(platform_, write, failed_); }

 private:
  Platform& platform_;
  std::vector<uint16_t>* failed_;
};

}  // namespace vornax
