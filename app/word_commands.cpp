// The single-word EEPROM commands on the current adapter. All of them use one
// word number (word_offset) and a count of one word.
#include "app/word_commands.h"

#include "common/result_codes.h"
#include "eeprom/checksum.h"
#include "eeprom/microwire.h"
#include "platform/console_print.h"

namespace vornax {
namespace {

// The word number as the EEPROM routines take it; the protocol cuts it to the
// address width of the part.
uint16_t word_number(const RunContext& run) { return static_cast<uint16_t>(run.options.word_offset); }

void read_word_into_state(RunContext& run) {
  eeprom_read_words(adapter_eeprom(run.platform, run.adapter()), word_number(run), &run.state.word_read, 1);
}

// True when the word was written and verified.
bool write_word_value(RunContext& run) {
  return eeprom_write_word(adapter_eeprom(run.platform, run.adapter()), word_number(run),
                           run.options.word_value) == EepromWriteStatus::kWritten;
}

// Keeps the checksum word right after a change, unless "-NOCHKSUM" was given.
// False when the checksum word could not be written.
bool checksum_step(RunContext& run) {
  if (run.options.no_checksum) return true;
  con_printf(run.platform, " %i  Updating checksum...", run.adapter_number());
  const bool written =
      eeprom_update_checksum(adapter_eeprom(run.platform, run.adapter())) == EepromWriteStatus::kWritten;
  con_printf(run.platform, written ? "Done.\n" : "Failed.\n");
  return written;
}

void print_word_line(RunContext& run) {
  con_printf(run.platform, " %i  Word 0x%X = 0x%04X\n", run.adapter_number(),
             static_cast<unsigned>(word_number(run)), static_cast<unsigned>(run.state.word_read));
}

// A change succeeded when the word and the checksum were written and the word
// reads back as the new value: a write that timed out on a word that already
// held the value still fails.
int16_t change_result(const RunContext& run, bool writes_done) {
  return writes_done && run.state.word_read == run.options.word_value ? kResultOk : kResultWriteFailed;
}

enum class BitChange { kClear, kSet };

// Read, change, write, checksum, read back. The new word stays in word_value,
// so a later "-WW" of the same run writes it.
void change_bits(RunContext& run, BitChange change) {
  read_word_into_state(run);
  const uint16_t mask = run.options.bit_mask;
  const uint16_t old_word = run.state.word_read;
  run.state.word_read = change == BitChange::kSet ? static_cast<uint16_t>(old_word | mask)
                                                  : static_cast<uint16_t>(old_word & ~mask);
  run.options.word_value = run.state.word_read;
  const bool word_written = write_word_value(run);
  const bool checksum_written = checksum_step(run);
  read_word_into_state(run);
  print_word_line(run);
  run.state.result = change_result(run, word_written && checksum_written);
}

}  // namespace

void command_read_word(RunContext& run) {
  read_word_into_state(run);
  print_word_line(run);
  run.state.result = kResultOk;
}

void command_write_word(RunContext& run) {
  const bool word_written = write_word_value(run);
  const bool checksum_written = checksum_step(run);
  read_word_into_state(run);
  run.state.result = change_result(run, word_written && checksum_written);
  print_word_line(run);
}

void command_clear_bits(RunContext& run) { change_bits(run, BitChange::kClear); }

void command_set_bits(RunContext& run) { change_bits(run, BitChange::kSet); }

}  // namespace vornax
