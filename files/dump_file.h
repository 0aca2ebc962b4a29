// Dumping a whole EEPROM into a new text file: the part is read first, the
// file written after, so a run that works on several adapters in parallel
// can read them at once and still create their files in slot order.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "common/task.h"
#include "eeprom/checksum.h"
#include "eeprom/eeprom_device.h"
#include "files/work_dir.h"
#include "files/dump_text.h"

namespace vornax {

// A whole part's words, as a dump holds them.
struct DumpWords {
  std::array<uint16_t, kMaxEepromWords> words{};
  int count = 0;
};

Task<> read_dump_words(EepromDevice eeprom, DumpWords& out);
// Creates the file in `dir` (never over an existing one), calls on_created, then
// writes the words.
DumpWriteOutcome write_dump(const WorkDir& dir, const std::string& path, const DumpWords& dump,
                            const std::function<void()>& on_created);

}  // namespace vornax
