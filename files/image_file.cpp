// Programming an EEPROM image from a file into an adapter: every word from 3
// to the last (the MAC address words stay), then the checksum word.
#include "files/image_file.h"

#include "eeprom/checksum.h"
#include "eeprom/microwire.h"
#include "files/eeprom_extent.h"

namespace vornax {

// The whole file is read before the EEPROM is touched.
ImageLoad load_image(const WorkDir& dir, const std::string& path) {
  ImageLoad load;
  load.name = path;
  load.readable = load_image_file(dir, path, load.image, &load.why);
  return load;
}

// The last word is written with the file's value too; the checksum replaces
// it. A failed word does not stop the others.
Task<ImageWrite> program_image(EepromDevice eeprom, const EepromImage& image, WordWriteReport& report) {
  ImageWrite done;
  done.part_words = clamp_eeprom_words(eeprom.words);
  done.all_written = true;
  for (int k = kMacWordCount; k < done.part_words; ++k) {
    const uint16_t value = image.words[static_cast<size_t>(k)];
    const WordWrite word = co_await eeprom_write_word(eeprom, static_cast<uint16_t>(k), value);
    report.report(word);
    done.all_written = done.all_written && word.written();
  }
  const WordWrite checksum = co_await eeprom_update_checksum(eeprom);
  report.report(checksum);
  done.all_written = done.all_written && checksum.written();
  co_return done;
}

}  // namespace vornax
