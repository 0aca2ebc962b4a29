// The table of supported adapters found by discovery, the current adapter,
// selection by slot and the listing.
#pragma once

#include <array>
#include <cstdint>

#include "eeprom/eeprom_device.h"
#include "hw/access_mode.h"
#include "platform/platform.h"

namespace vornax {

struct AdapterRecord {
  uint16_t vendor_id = 0;  // low half of the ID dword at configuration offset 0x00
  uint16_t device_id = 0;  // high half
  uint32_t base_address = 0;
  uint8_t bus = 0;
  uint8_t device = 0;
  uint8_t function = 0;
  std::array<uint8_t, 6> mac{};
  std::array<uint8_t, 4> pwa{};
  uint32_t eeprom_reg = 0;
  int16_t eeprom_words = 0;
  uint16_t checksum_word = 0;
  char mac_text[16] = {};
  char pwa_text[16] = {};
  char row_text[81] = {};
  AccessMode access_mode = 0;
};

// The adapter's EEPROM, as the protocol and the checksum routines take it.
inline EepromDevice adapter_eeprom(Platform& p, const AdapterRecord& r, PartPacing& pacing) {
  return EepromDevice{p, r.eeprom_reg, r.eeprom_words, r.access_mode, pacing};
}

// What the scan saw besides the adapters, for the note that explains an empty table.
struct ScanSeen {
  bool pci_found = false;            // the access method found PCI
  uint16_t functions = 0;            // functions that answered, in the pass that saw most
  uint16_t network_controllers = 0;  // of them, those of the network controller class
};

struct AdapterTable {
  std::array<AdapterRecord, 8> slots{};
  ScanSeen seen;
  int current = 0;          // slot index of the current adapter
  uint8_t adapter_count = 0;
  uint16_t row_number = 0;  // NIC column of the listing, raised per formatted row

  AdapterRecord& current_adapter() { return slots[static_cast<size_t>(current)]; }
};

// Make slot i current; 1 when its device ID equals selected_device_id.
int select_adapter(AdapterTable& table, int slot, uint32_t selected_device_id);

// Print every filled slot's row, then "\n\n"; the last listed slot stays current.
void list_adapters(Platform& p, AdapterTable& table, uint32_t selected_device_id);

}  // namespace vornax
