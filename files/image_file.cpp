// Programming an EEPROM image from a file into the current adapter: every word
// from 3 to the last (the MAC address words stay), then the checksum word.
#include "files/image_file.h"

#include "common/result_codes.h"
#include "eeprom/checksum.h"
#include "eeprom/microwire.h"
#include "files/eeprom_extent.h"
#include "files/image_parse.h"
#include "platform/console_print.h"

namespace vornax {

int16_t program_image_file(Platform& p, AdapterRecord& adapter, int adapter_number,
                           const std::string& path) {
  // The whole file is read before the EEPROM is touched.
  EepromImage image;
  if (!load_image_file(path, image)) {
    con_printf(p, "File cannot be opened for reading\n");
    return kResultFileError;
  }

  // The last word is written with the file's value too; the checksum replaces
  // it. A failed word does not stop the others.
  const EepromDevice eeprom = adapter_eeprom(p, adapter);
  const int words = clamp_eeprom_words(adapter.eeprom_words);
  bool all_written = true;
  for (int k = kMacWordCount; k < words; ++k) {
    if (eeprom_write_word(eeprom, static_cast<uint16_t>(k), image.words[static_cast<size_t>(k)]) !=
        EepromWriteStatus::kWritten)
      all_written = false;
  }
  if (eeprom_update_checksum(eeprom) != EepromWriteStatus::kWritten) all_written = false;

  con_printf(p, "\n");
  if (!all_written) {
    con_printf(p, " %i: Eeprom image (excluding MAC Address) update failed.", adapter_number);
    return kResultWriteFailed;
  }
  con_printf(p, " %i: Eeprom image (excluding MAC Address) updated successfully.", adapter_number);
  return kResultOk;
}

}  // namespace vornax
