// Dumping a whole EEPROM into a new text file: the part is read first, the
// file written after, so a run that works on several adapters side by side
// can read them at once and still create their files in slot order.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/task.h"
#include "eeprom/checksum.h"
#include "eeprom/eeprom_device.h"
#include "files/work_dir.h"

namespace vornax {

// A whole part's words, as a dump holds them.
struct DumpWords {
  std::array<uint16_t, kMaxEepromWords> words{};
  int count = 0;
};

Task<> read_dump_words(EepromDevice eeprom, DumpWords& out);
// Creates the file in `dir` (never over an existing one) and prints the
// dump's lines; returns the result code.
int16_t write_dump(Platform& p, const WorkDir& dir, int adapter_number, const std::string& path,
                   const DumpWords& dump);

}  // namespace vornax
