// Programming an EEPROM image from a file into an adapter: every word from 3
// to the last (the MAC address words stay), then the checksum word.
#include "files/image_file.h"

#include "common/result_codes.h"
#include "eeprom/checksum.h"
#include "eeprom/microwire.h"
#include "files/eeprom_extent.h"
#include "platform/console_print.h"

namespace vornax {

// The whole file is read before the EEPROM is touched.
ImageLoad load_image(const WorkDir& dir, const std::string& path) {
  ImageLoad load;
  load.name = path;
  load.readable = load_image_file(dir, path, load.image, &load.why);
  return load;
}

namespace {

// A longer image than the part takes is cut to the part's size: say which
// words were left out. The image line before it has no line feed yet.
void note_words_left_out(Platform& p, int adapter_number, const ImageLoad& load, int part_words) {
  if (load.image.words_in_file <= static_cast<size_t>(part_words)) return;
  con_note(p, "\nvornax: adapter %i: the image file %s holds %zu words and this EEPROM %i; words %i to %zu of the "
              "file were left out.\n",
           adapter_number, load.name.c_str(), load.image.words_in_file, part_words, part_words,
           load.image.words_in_file - 1);
}

}  // namespace

Task<int16_t> program_image(EepromDevice eeprom, int adapter_number, const ImageLoad& load) {
  Platform& p = eeprom.platform;
  if (!load.readable) {
    con_printf(p, "File cannot be opened for reading\n");
    con_note(p, "vornax: adapter %i: the image file %s cannot be opened for reading: %s.\n", adapter_number,
             load.name.c_str(), load.why.c_str());
    co_return kResultFileError;
  }

  // The last word is written with the file's value too; the checksum replaces
  // it. A failed word does not stop the others.
  const int words = clamp_eeprom_words(eeprom.words);
  bool all_written = true;
  for (int k = kMacWordCount; k < words; ++k) {
    if (co_await eeprom_write_word(eeprom, static_cast<uint16_t>(k), load.image.words[static_cast<size_t>(k)]) !=
        EepromWriteStatus::kWritten)
      all_written = false;
  }
  if (co_await eeprom_update_checksum(eeprom) != EepromWriteStatus::kWritten) all_written = false;

  con_printf(p, "\n");
  if (!all_written) {
    con_printf(p, " %i: Eeprom image (excluding MAC Address) update failed.", adapter_number);
    note_words_left_out(p, adapter_number, load, words);
    co_return kResultWriteFailed;
  }
  con_printf(p, " %i: Eeprom image (excluding MAC Address) updated successfully.", adapter_number);
  note_words_left_out(p, adapter_number, load, words);
  co_return kResultOk;
}

}  // namespace vornax
