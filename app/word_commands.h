// The single-word EEPROM commands: read, write, clear bits, set bits. Each
// change is followed by the checksum step and a read-back test.
#pragma once

#include "app/run_context.h"

namespace vornax {

Task<> command_read_word(RunContext& run);
Task<> command_write_word(RunContext& run);
Task<> command_clear_bits(RunContext& run);
Task<> command_set_bits(RunContext& run);

}  // namespace vornax
