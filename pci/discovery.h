// Adapter discovery: the scan of the PCI buses and the filling of the table.
#pragma once

#include <cstdint>

#include "common/task.h"
#include "eeprom/eeprom_device.h"
#include "pci/adapter_ids.h"
#include "pci/adapter_table.h"
#include "platform/platform.h"

namespace vornax {

uint16_t discover_adapters(Platform& p, uint32_t override_id, AdapterTable& table);
int is_supported_adapter(uint32_t id, uint32_t override_id);
// Read the words into the record's mac/mac_text and pwa/pwa_text.
Task<> read_adapter_mac(EepromDevice eeprom, AdapterRecord& record);
Task<> read_adapter_pwa(EepromDevice eeprom, AdapterRecord& record);
void format_adapter_row(AdapterTable& table, AdapterRecord& record);

// After "No NIC Found": what the scan saw, and how -OVERRIDE= admits an
// adapter of another ID (or that no function has the one given).
void note_no_supported_adapter(Platform& p, const ScanSeen& seen, uint32_t override_id);

}  // namespace vornax
