// A board's record, from the adapter's entry in the table and its part.
#include "app/board_recording.h"

#include <cstdio>

#include "eeprom/checksum.h"
#include "files/eeprom_extent.h"
#include "hw/access_mode.h"

namespace vornax {
namespace {

// Fills a board's record in three stages: board_record_start copies the adapter's table entry,
// record_operation appends each operation's outcome, and board_record_finish reads the part back
// for its final state. The start has to come before the first operation, because programming an
// address is given the same adapter entry and may change its MAC text. Each operation must be
// recorded before the next one replaces the run's result.
std::string mac_text_of(const uint16_t* words) {
  // Twelve digits and the terminator fit. A first word of 0x1100 prints as "0011".
  char text[16];
  // Words hold the address low byte first, as the listing reads it.
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X", words[0] & 0xFFu, words[0] >> 8, words[1] & 0xFFu,
                words[1] >> 8, words[2] & 0xFFu, words[2] >> 8);
  return text;
}

// An empty take yields no origin. Otherwise the source is stored either as command-line text or as
// a file name with its line, never both.
std::optional<AddressOrigin> address_origin(const std::optional<AddressTake>& take) {
  if (!take) return std::nullopt;
  AddressOrigin origin;
  origin.command_line = take->from_text;
  if (take->from_text)
    origin.text = take->source;
  else {
    origin.file = take->source;
    origin.line = take->file.line;
  }
  return origin;
}

bool image_programmed(const RunOptions& options) { return options.image_and_address || options.image_only; }

}  // namespace

BoardRecord board_record_start(RunContext& run) {
  const AdapterRecord& a = run.adapter();
  BoardRecord board;
  board.adapter = run.adapter_number();
  board.bus = a.bus;
  board.device = a.device;
  board.function = a.function;
  board.vendor_id = a.vendor_id;
  board.device_id = a.device_id;
  board.family = a.access_mode == kFamilyAAccess ? 'A' : 'B';
  board.eeprom_words = a.eeprom_words;
  board.pwa = a.pwa_text;
  board.mac_before = a.mac_text;
  board.checksum_before = a.checksum_word;
  return board;
}

void record_operation(RunContext& run, BoardRecord& board, const char* name) {
  board.operations.push_back(OperationRecord{name, run.state.result, std::move(run.failed_words)});
  // A moved-from vector has no guaranteed content, so clearing it ensures the next operation
  // starts with no failed words.
  run.failed_words.clear();
}

Task<> board_record_finish(RunContext& run, BoardRecord& board, int adapter_result) {
  const int count = clamp_eeprom_words(run.adapter().eeprom_words);
  std::vector<uint16_t> words(static_cast<size_t>(count));
  if (count > 0) co_await eeprom_read_words(run.eeprom(), 0, words.data(), static_cast<int16_t>(count));
  uint16_t sum = 0;
  for (uint16_t word : words) sum = static_cast<uint16_t>(sum + word);
  // A part too small to hold the address words keeps the address found at the start.
  board.mac_after = count >= kMacWordCount ? mac_text_of(words.data()) : board.mac_before;
  board.checksum_after = count > 0 ? words.back() : 0;
  // With no words there is no last word to take and no sum to judge, so the checksum is recorded
  // as 0 and not right.
  board.checksum_right = count > 0 && sum == kChecksumTarget;
  board.address = address_origin(run.address_taken);
  if (image_programmed(run.options)) board.image = run.options.image_path;
  board.result = adapter_result;
}

}  // namespace vornax
