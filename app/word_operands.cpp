// Checking the word commands' operands: their form on the command line, and
// the word number against every adapter's EEPROM size before the work starts.
#include "app/word_operands.h"

#include <cstdio>

#include "app/command_line.h"
#include "app/number_conversion.h"
#include "platform/console_print.h"

namespace vornax {
namespace {

constexpr size_t kQuotedMax = 24;  // longer operands are cut in notes
constexpr uint32_t kLargestWordValue = 0xFFFF;

const char* const kNotANumber = "is not a number (decimal, hexadecimal after 0x, octal after 0, nothing after it)";

// Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on chains of
// operator+ over temporaries.
std::string problem(const char* role, std::string_view text, const char* what) {
  std::string line(role);
  line.append(" ").append(quoted_operand(text)).append(" ").append(what);
  return line;
}

}  // namespace

std::string quoted_operand(std::string_view text) {
  // Exactly 24 characters still go in whole; a 30-character operand keeps its first 24, then gets
  // three dots inside the closing quote mark.
  std::string quoted("\"");
  quoted.append(text.substr(0, kQuotedMax)).append(text.size() > kQuotedMax ? "...\"" : "\"");
  return quoted;
}

// On a problem `word` keeps its old value, so the caller must look at the returned text before
// using it.
std::string word_number_problem(std::string_view text, uint32_t& word) {
  const auto number = scan_whole_int(text);
  if (!number) return problem("the word number", text, kNotANumber);
  // "-0" passes as word 0. A negative number beyond 32 bits is refused without relying on its
  // magnitude.
  if (number->negative && (number->over_32_bits || number->magnitude != 0))
    return problem("the word number", text, "is negative; words are numbered from 0");
  // Saturating keeps a huge number out of range: 0xFFFFFFFF is above any positive int size, so
  // word_number_fits refuses it later instead of seeing a wrapped, small word number.
  word = number->over_32_bits ? 0xFFFFFFFFu : number->magnitude;
  return {};
}

std::string word_value_problem(std::string_view text, const char* role, uint16_t& value) {
  const auto number = scan_whole_int(text);
  if (!number) return problem(role, text, kNotANumber);
  const bool zero = !number->over_32_bits && number->magnitude == 0;
  // The sign needs its own test because magnitude leaves it out: "-1" has magnitude 1, which would
  // fit. "-0" is taken as 0, 65535 passes and 65536 does not.
  if (number->over_32_bits || number->magnitude > kLargestWordValue || (number->negative && !zero))
    return problem(role, text, "does not fit in a 16-bit word (0 to 0xFFFF)");
  value = static_cast<uint16_t>(number->magnitude);
  return {};
}

bool word_number_fits(Platform& p, const RunOptions& options, const AdapterTable& table,
                      const std::vector<int>& slots) {
  if (!(options.read_word || options.write_word || options.clear_bits || options.set_bits)) return true;
  bool fits = true;
  for (int slot : slots) {
    const AdapterRecord& adapter = table.slots.at(static_cast<size_t>(slot));
    // The size must be tested as positive before the cast, or a negative one would become a huge
    // unsigned limit. With 256 words, 0xFF passes and 0x100 does not.
    if (adapter.eeprom_words > 0 && options.word_offset < static_cast<uint32_t>(adapter.eeprom_words)) continue;
    // `fits` is still true only at the first misfit, so the error line appears once, while the
    // loop goes on to note every adapter that fails.
    if (fits) con_printf(p, "%s", kBadParameterLine);
    fits = false;
    const std::string operand = quoted_operand(options.word_operand);
    // Kept apart from the note below, whose last word number, size minus 1, would print as
    // 0xFFFFFFFF for a size of 0.
    if (adapter.eeprom_words <= 0) {
      con_note(p,
               "vornax: %s: the word number %s is past the end of adapter %i's EEPROM, which did not answer "
               "when its size was read (0 words); no adapter was worked on.\n",
               options.word_option.c_str(), operand.c_str(), slot + 1);
      continue;
    }
    con_note(p,
             "vornax: %s: the word number %s is past the end of adapter %i's EEPROM, which holds %i words (0x0 to "
             "0x%X); no adapter was worked on.\n",
             options.word_option.c_str(), operand.c_str(), slot + 1, adapter.eeprom_words,
             static_cast<unsigned>(adapter.eeprom_words - 1));
  }
  return fits;
}

}  // namespace vornax
