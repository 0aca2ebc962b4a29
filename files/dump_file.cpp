// Dumping the current adapter's whole EEPROM into a new text file.
#include "files/dump_file.h"

#include "eeprom/checksum.h"
#include "eeprom/microwire.h"
#include "files/dump_text.h"
#include "files/eeprom_extent.h"

namespace vornax {

Task<> read_dump_words(EepromDevice eeprom, DumpWords& out) {
  out.count = clamp_eeprom_words(eeprom.words);
  co_await eeprom_read_words(eeprom, 0, out.words.data(), static_cast<int16_t>(out.count));
}

DumpWriteOutcome write_dump(const WorkDir& dir, const std::string& path, const DumpWords& dump,
                            const std::function<void()>& on_created) {
  return write_dump_file(dir, path, format_dump_text(dump.words.data(), dump.count), on_created);
}

}  // namespace vornax
