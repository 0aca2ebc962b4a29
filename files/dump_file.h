// Dumping a whole EEPROM into a new text file.
#pragma once

#include <cstdint>
#include <string>

#include "hw/access_mode.h"
#include "platform/platform.h"

namespace vornax {

int16_t dump_eeprom(Platform& p, int adapter_number, uint32_t reg, int16_t words,
                    const std::string& path, AccessMode mode);

}  // namespace vornax
