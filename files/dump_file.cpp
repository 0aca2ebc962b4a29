// Dumping the current adapter's whole EEPROM into a new text file.
#include "files/dump_file.h"

#include "common/result_codes.h"
#include "eeprom/checksum.h"
#include "eeprom/microwire.h"
#include "files/dump_text.h"
#include "files/eeprom_extent.h"
#include "platform/console_print.h"

namespace vornax {

Task<> read_dump_words(EepromDevice eeprom, DumpWords& out) {
  out.count = clamp_eeprom_words(eeprom.words);
  co_await eeprom_read_words(eeprom, 0, out.words.data(), static_cast<int16_t>(out.count));
}

int16_t write_dump(Platform& p, const WorkDir& dir, int adapter_number, const std::string& path,
                   const DumpWords& dump) {
  const DumpWriteOutcome outcome =
      write_dump_file(dir, path, format_dump_text(dump.words.data(), dump.count), [&] {
        con_printf(p, "\n %i  Writing EEPROM image to file...", adapter_number);
      });
  switch (outcome) {
    case DumpWriteOutcome::kWritten:
      return kResultOk;
    case DumpWriteOutcome::kExists:
      con_printf(p, "\n %i  ERROR: File <%s> already exists.", adapter_number, path.c_str());
      return kResultFileError;
    case DumpWriteOutcome::kAccessError:
      break;
  }
  con_printf(p, "\n %i  ERROR: File <%s> Access Error.", adapter_number, path.c_str());
  return kResultFileError;
}

}  // namespace vornax
