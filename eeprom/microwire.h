// The Microwire serial EEPROM protocol, driven bit by bit through an adapter's
// EEPROM control register: word reads, erase-write-verify, size detection.
#pragma once

#include <cstdint>

#include "common/task.h"
#include "eeprom/eeprom_device.h"
#include "platform/pc_hardware.h"  // the register's lines

namespace vornax {

// How one erase-write-verify cycle of a word ended.
enum class EepromWriteStatus {
  kWritten,       // the word reads back as written
  kTimedOut,      // the part never showed ready after ERASE or WRITE
  kVerifyFailed,  // the part showed ready, but the word reads back differently
};

// What one erase-write-verify cycle did: the word, the value it was to take,
// and how it ended. The protocol prints nothing; the caller says what a
// failure means and what to tell.
struct WordWrite {
  uint16_t address = 0;  // as asked for; the part takes its low address bits
  uint16_t value = 0;
  EepromWriteStatus status = EepromWriteStatus::kWritten;
  bool written() const { return status == EepromWriteStatus::kWritten; }
};

// The operations are tasks of the part's lane on the wait scheduler: they
// pause at their waits while other lanes go on (see EepromDevice).
Task<> eeprom_read_words(EepromDevice d, uint16_t first, uint16_t* out, int16_t count);
Task<WordWrite> eeprom_write_word(EepromDevice d, uint16_t address, uint16_t value);
// The part's size in words (0 when it never answers); d.words is not used.
Task<int16_t> eeprom_detect_size(EepromDevice d);

}  // namespace vornax
