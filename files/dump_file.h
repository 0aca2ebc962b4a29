// Dumping a whole EEPROM into a new text file.
#pragma once

#include <cstdint>
#include <string>

#include "eeprom/eeprom_device.h"

namespace vornax {

int16_t dump_eeprom(const EepromDevice& eeprom, int adapter_number, const std::string& path);

}  // namespace vornax
