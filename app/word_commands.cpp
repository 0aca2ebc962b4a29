// The single-word EEPROM commands on the current adapter. All of them use one
// word number (word_offset) and a count of one word.
#include "app/word_commands.h"

#include "app/parallel_run.h"
#include "app/write_messages.h"
#include "common/result_codes.h"
#include "eeprom/checksum.h"
#include "eeprom/microwire.h"
#include "platform/console_print.h"

namespace vornax {
namespace {

// The word number as the EEPROM routines take it; the protocol cuts it to the
// address width of the part.
uint16_t word_number(const RunContext& run) { return static_cast<uint16_t>(run.options.word_offset); }

Task<> read_word_into_state(RunContext& run) {
  co_await eeprom_read_words(run.eeprom(), word_number(run), &run.state.word_read, 1);
}

// True when the word was written and verified.
Task<bool> write_word_value(RunContext& run) {
  const WordWrite write = co_await eeprom_write_word(run.eeprom(), word_number(run), run.state.word_value);
  print_word_write(run.platform, write, &run.failed_words);
  co_return write.written();
}

// Keeps the checksum word right after a change, unless "-NOCHKSUM" was given.
// False when the checksum word could not be written.
Task<bool> checksum_step(RunContext& run) {
  if (run.options.no_checksum) co_return true;
  con_printf(run.platform, " %i  Updating checksum...", run.adapter_number());
  const WordWrite write = co_await eeprom_update_checksum(run.eeprom());
  print_word_write(run.platform, write, &run.failed_words);
  con_printf(run.platform, write.written() ? "Done.\n" : "Failed.\n");
  co_return write.written();
}

void print_word_line(RunContext& run) {
  con_printf(run.platform, " %i  Word 0x%X = 0x%04X\n", run.adapter_number(),
             static_cast<unsigned>(word_number(run)), static_cast<unsigned>(run.state.word_read));
}

// A change succeeded when the word and the checksum were written and the word
// reads back as the new value: a write that timed out on a word that already
// held the value still fails.
int16_t change_result(const RunContext& run, bool writes_done) {
  return writes_done && run.state.word_read == run.state.word_value ? kResultOk : kResultWriteFailed;
}

enum class BitChange { kClear, kSet };

// Read, change, write, checksum, read back. The new word stays in word_value,
// so a later "-WW" of the same run writes it.
Task<> change_bits(RunContext& run, BitChange change) {
  co_await read_word_into_state(run);
  const uint16_t mask = run.options.bit_mask;
  const uint16_t old_word = run.state.word_read;
  run.state.word_read = change == BitChange::kSet ? static_cast<uint16_t>(old_word | mask)
                                                  : static_cast<uint16_t>(old_word & ~mask);
  run.state.word_value = run.state.word_read;
  const bool word_written = co_await write_word_value(run);
  const bool checksum_written = co_await checksum_step(run);
  co_await read_word_into_state(run);
  print_word_line(run);
  run.state.result = change_result(run, word_written && checksum_written);
}

}  // namespace

Task<> command_read_word(RunContext& run) {
  co_await read_word_into_state(run);
  print_word_line(run);
  run.state.result = kResultOk;
}

Task<> command_write_word(RunContext& run) {
  co_await word_value_from_earlier_adapter(run);
  const bool word_written = co_await write_word_value(run);
  const bool checksum_written = co_await checksum_step(run);
  co_await read_word_into_state(run);
  run.state.result = change_result(run, word_written && checksum_written);
  print_word_line(run);
}

Task<> command_clear_bits(RunContext& run) { co_await change_bits(run, BitChange::kClear); }

Task<> command_set_bits(RunContext& run) { co_await change_bits(run, BitChange::kSet); }

}  // namespace vornax
