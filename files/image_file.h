// Programming an EEPROM image (all words but the MAC address) from a text
// file. Reading the file and programming it are apart, so a run that works on
// several adapters side by side can read every adapter's files first, in slot
// order, as the run one adapter after another would.
#pragma once

#include <cstdint>
#include <string>

#include "common/task.h"
#include "eeprom/eeprom_device.h"
#include "files/image_parse.h"
#include "platform/platform.h"

namespace vornax {

// The image file as read for one adapter.
struct ImageLoad {
  std::string name;  // as the command line gave it
  bool readable = false;
  std::string why;   // when not readable: the reason, for a note
  EepromImage image;
};

ImageLoad load_image(const WorkDir& dir, const std::string& path);

// Programs the loaded image into words 3 to the last, then the checksum word,
// and prints the result line; adapter_number is the slot counted from 1.
Task<int16_t> program_image(EepromDevice eeprom, int adapter_number, const ImageLoad& load);

}  // namespace vornax
