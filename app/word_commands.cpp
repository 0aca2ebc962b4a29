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

void write_word_value(RunContext& run) {
  eeprom_write_word(adapter_eeprom(run.platform, run.adapter()), word_number(run), run.options.word_value);
}

// Keeps the checksum word right after a change, unless "-NOCHKSUM" was given.
void checksum_step(RunContext& run) {
  if (run.options.no_checksum) return;
  con_printf(run.platform, " %i  Updating checksum...", run.adapter_number());
  eeprom_update_checksum(adapter_eeprom(run.platform, run.adapter()));
  run.state.result = kResultOk;
  con_printf(run.platform, "Done.\n");
}

void print_word_line(RunContext& run) {
  con_printf(run.platform, " %i  Word 0x%X = 0x%04X\n", run.adapter_number(),
             static_cast<unsigned>(word_number(run)), static_cast<unsigned>(run.state.word_read));
}

// The word read back decides whether the write took, whatever the write
// routine's own verification said.
int16_t read_back_result(const RunContext& run) {
  return run.state.word_read == run.options.word_value ? kResultOk : kResultWriteFailed;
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
  write_word_value(run);
  checksum_step(run);
  read_word_into_state(run);
  print_word_line(run);
  run.state.result = read_back_result(run);
}

}  // namespace

void command_read_word(RunContext& run) {
  read_word_into_state(run);
  print_word_line(run);
  run.state.result = kResultOk;
}

void command_write_word(RunContext& run) {
  write_word_value(run);
  checksum_step(run);
  read_word_into_state(run);
  run.state.result = read_back_result(run);
  print_word_line(run);
}

void command_clear_bits(RunContext& run) { change_bits(run, BitChange::kClear); }

void command_set_bits(RunContext& run) { change_bits(run, BitChange::kSet); }

}  // namespace vornax
