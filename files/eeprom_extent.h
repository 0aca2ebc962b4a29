// How many EEPROM words the file operations may touch: the adapter's size,
// kept within the 256-word buffers (a size of 0 or less touches nothing).
#pragma once

#include <cstdint>

#include "eeprom/checksum.h"

namespace vornax {

inline constexpr int kMacWordCount = 3;  // words 0..2 hold the MAC address

constexpr int clamp_eeprom_words(int16_t words) {
  if (words <= 0) return 0;
  return words > kMaxEepromWords ? kMaxEepromWords : words;
}

}  // namespace vornax
