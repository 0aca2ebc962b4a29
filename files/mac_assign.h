// MAC address assignment from an address file (with the log "eelog.dat") or
// from the text of a "-MAC=" option.
#pragma once

#include <cstdint>
#include <string>

#include "pci/adapter_table.h"
#include "platform/platform.h"

namespace vornax {

inline constexpr const char* kLogFileName = "eelog.dat";

int16_t assign_mac_address(Platform& p, AdapterRecord& adapter, int adapter_number,
                           const std::string& address_arg, bool mac_given);
void mac_text_to_bytes(const char* text, uint8_t bytes[6]);

}  // namespace vornax
