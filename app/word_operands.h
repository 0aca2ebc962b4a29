// The operands of the word commands ("-RW", "-WW", "-CB", "-SB"), checked
// before anything is touched: on the command line, each must be a number and
// fit its field; once the adapters to work on are known, the word number must
// lie inside the EEPROM of every one of them. The protocol keeps only the
// address bits of the part, so word 0x100 of a 256-word part would be word 0,
// the first MAC word.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_options.h"
#include "pci/adapter_table.h"
#include "platform/platform.h"

namespace vornax {

// What is wrong with a word number operand, for the note; empty when it is a
// number of 0 or more, which is then stored in `word` (0xFFFFFFFF beyond 32 bits).
std::string word_number_problem(std::string_view text, uint32_t& word);

// What is wrong with a value or mask operand (`role` names it), for the note;
// empty when it is a number from 0 to 0xFFFF, which is then stored in `value`.
std::string word_value_problem(std::string_view text, const char* role, uint16_t& value);

// An operand as a note quotes it: whole when short, else its start and "...".
std::string quoted_operand(std::string_view text);

// True when no word command was asked for, or its word number lies inside the
// EEPROM of every adapter in `slots`. Otherwise prints "ERROR: Bad
// Parameter!", notes each adapter it does not fit, and returns false: the run
// then ends with 3 and no adapter is worked on.
bool word_number_fits(Platform& p, const RunOptions& options, const AdapterTable& table,
                      const std::vector<int>& slots);

}  // namespace vornax
