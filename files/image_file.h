// Programming an EEPROM image (all words but the MAC address) from a text file.
#pragma once

#include <cstdint>
#include <string>

#include "pci/adapter_table.h"
#include "platform/platform.h"

namespace vornax {

// adapter_number is the current slot counted from 1, for the messages.
int16_t program_image_file(Platform& p, AdapterRecord& adapter, int adapter_number,
                           const std::string& path);

}  // namespace vornax
