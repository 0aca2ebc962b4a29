// Comparing an adapter's words with an image, without writing a word.
#include "app/board_check.h"

#include <cstdio>

#include "eeprom/checksum.h"
#include "files/eeprom_extent.h"
#include "platform/console_print.h"

namespace vornax {
namespace {

// Reads an adapter's words, compares them with an image and reports the outcome as a printed line,
// run state and an optional record. command_verify drives it: compare_with_image collects the
// differences and the sum in one pass, and check_line words them for the console. Nothing here
// writes to the EEPROM.
std::string format(const char* pattern, unsigned a, unsigned b, unsigned c) {
  char text[96];
  std::snprintf(text, sizeof text, pattern, a, b, c);
  return text;
}

std::string differences_text(const std::vector<WordDifference>& differences) {
  const size_t count = differences.size();
  // Appended throughout: GCC 12 at -O3 warns falsely (-Wrestrict) on a literal added in front of a temporary string.
  std::string text = "differs at ";
  text.append(std::to_string(count)).append(count == 1 ? " word: " : " words: ");
  for (size_t i = 0; i < count && i < kDifferencesShown; ++i) {
    const WordDifference& d = differences[i];
    if (i > 0) text += ", ";
    text += format("0x%02X is 0x%04X (image 0x%04X)", d.word, d.eeprom, d.image);
  }
  // Six differences print as the first four followed by " and 2 more"; the count at the front is
  // still six.
  if (count > kDifferencesShown) text.append(" and ").append(std::to_string(count - kDifferencesShown)).append(" more");
  return text;
}

}  // namespace

bool WordComparison::sum_right() const { return sum == kChecksumTarget; }

WordComparison compare_with_image(const std::vector<uint16_t>& words, const EepromImage& image) {
  WordComparison result;
  const size_t count = static_cast<size_t>(clamp_eeprom_words(static_cast<int16_t>(words.size())));
  for (size_t k = 0; k < count; ++k) {
    // Added before the skip below, so the address and checksum words count towards the sum though
    // they are not compared. The cast keeps it modulo 0x10000: 0xFFFF + 2 gives 1.
    result.sum = static_cast<uint16_t>(result.sum + words[k]);
    // The image step leaves the MAC address words and sets the checksum word (the last).
    if (k < static_cast<size_t>(kMacWordCount) || k + 1 == count) continue;
    // For a 64-word part this is reached for words 3 to 62 only.
    if (words[k] != image.words[k])
      result.differences.push_back(WordDifference{static_cast<uint16_t>(k), words[k], image.words[k]});
  }
  return result;
}

std::string check_line(int adapter_number, const std::string& image_name, const WordComparison& c) {
  std::string line = " ";
  line.append(std::to_string(adapter_number)).append(": Verify ").append(image_name).append(": ");
  line += c.differences.empty() ? "matches" : differences_text(c.differences);
  // The sum is judged apart from the differences, so a line can say "matches" and still report a
  // wrong checksum.
  if (c.sum_right())
    line += "; checksum right.\n";
  else
    line += format("; checksum wrong: the words sum to 0x%04X, not 0x%04X.\n", c.sum, kChecksumTarget, 0);
  return line;
}

Task<> command_verify(RunContext& run, BoardRecord* board) {
  std::vector<uint16_t> words(static_cast<size_t>(clamp_eeprom_words(run.adapter().eeprom_words)));
  co_await eeprom_read_words(run.eeprom(), 0, words.data(), static_cast<int16_t>(words.size()));
  const WordComparison comparison = compare_with_image(words, *run.options.verify);
  // Passed through "%s" because the line holds the image path, where a percent sign would
  // otherwise be read as a format.
  con_printf(run.platform, "%s", check_line(run.adapter_number(), run.options.verify_path, comparison).c_str());
  const bool differs = !comparison.differences.empty();
  // The two flags gather over successive checks sharing this state and are never cleared here,
  // whereas result below is overwritten by each check.
  run.state.verify_differs = run.state.verify_differs || differs;
  run.state.verify_sum_wrong = run.state.verify_sum_wrong || !comparison.sum_right();
  // A wrong sum outranks a difference: a board with both gives 14, not 13.
  run.state.result = !comparison.sum_right() ? kResultChecksumWrong : differs ? kResultDiffersFromImage : 0;
  if (board != nullptr)
    board->verify = VerifyRecord{run.options.verify_path, comparison.differences.size(), comparison.differences};
}

}  // namespace vornax
