// Programming an EEPROM image (all words but the MAC address) from a text
// file. Reading the file and programming it are apart, so a run that works on
// several adapters in parallel can read every adapter's files first, in slot
// order, as the run one adapter after another would.
#pragma once

#include <cstdint>
#include <string>

#include "common/task.h"
#include "eeprom/eeprom_device.h"
#include "files/image_parse.h"
#include "files/word_write_report.h"

namespace vornax {

// The image file as read for one adapter.
struct ImageLoad {
  std::string name;  // as the command line gave it
  bool readable = false;
  std::string why;   // when not readable: the reason, for a note
  EepromImage image;
};

ImageLoad load_image(const WorkDir& dir, const std::string& path);

// What programming an image did.
struct ImageWrite {
  bool all_written = false;  // every word and the checksum word verified
  int part_words = 0;        // the part's words that were programmed, from 3 on
};

// Programs the image into words 3 to the last, then the checksum word,
// handing each word's write to `report` as it ends.
Task<ImageWrite> program_image(EepromDevice eeprom, const EepromImage& image, WordWriteReport& report);

}  // namespace vornax
