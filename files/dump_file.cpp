// Dumping the current adapter's whole EEPROM into a new text file.
#include "files/dump_file.h"

#include "common/result_codes.h"
#include "eeprom/checksum.h"
#include "eeprom/microwire.h"
#include "files/dump_text.h"
#include "files/eeprom_extent.h"
#include "platform/console_print.h"

namespace vornax {

int16_t dump_eeprom(const EepromDevice& eeprom, int adapter_number, const std::string& path) {
  Platform& p = eeprom.platform;
  uint16_t buffer[kMaxEepromWords] = {};
  const int count = clamp_eeprom_words(eeprom.words);
  eeprom_read_words(eeprom, 0, buffer, static_cast<int16_t>(count));

  const DumpWriteOutcome outcome =
      write_dump_file(path, format_dump_text(buffer, count), [&] {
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
