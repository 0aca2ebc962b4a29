// Adapter discovery: walks the PCI buses, recognises the supported adapters by
// their IDs and fills one table record per adapter, reading its EEPROM for the
// size, checksum word, MAC address and PWA number.
#include "pci/discovery.h"

#include <cstdio>
#include <cstring>

#include "eeprom/checksum.h"
#include "eeprom/microwire.h"
#include "hw/register_access.h"
#include "hw/timing.h"
#include "pci/config_header.h"
#include "platform/console_print.h"
#include "platform/pc_hardware.h"

namespace vornax {
namespace {

// Classes and the bus walk.
constexpr uint8_t kClassNetwork = 0x02;
constexpr uint8_t kClassBridge = 0x06;
constexpr uint8_t kSubclassHostBridge = 0x00;
constexpr uint8_t kSubclassPciBridge = 0x04;
constexpr int16_t kInitialBusLimit = 32;

// Register bases: family A decodes an I/O window, family B a memory window.
constexpr uint32_t kIoBaseMask = 0xFFFC;
constexpr uint32_t kMemBaseMask = 0xFFFFFFF0;
constexpr uint32_t kFamilyARegOffset = 0x0E;
constexpr uint32_t kFamilyBRegOffset = 0x10;
constexpr int16_t kFamilyBEepromWords = 64;
constexpr uint16_t kInitSettleUs = 100;

uint16_t vendor_of(uint32_t id) { return static_cast<uint16_t>(id & 0xFFFF); }
uint16_t device_of(uint32_t id) { return static_cast<uint16_t>(id >> 16); }

bool is_family_a(uint32_t id, uint32_t override_id) {
  if (vendor_of(id) == kVendorId && is_one_of(device_of(id), kFamilyADeviceIds)) return true;
  return override_id != 0 && id == override_id;
}

// Turns on bus mastering, then I/O and memory decoding, each with one write of
// the whole dword so the status half goes back as read.
void enable_adapter(Platform& p, uint16_t bus, uint16_t dev, uint16_t fn) {
  uint32_t command = p.pci.read(bus, dev, fn, kPciCommandOffset);
  if (!(command & kCmdBusMaster)) {
    command |= kCmdBusMaster;
    p.pci.write(bus, dev, fn, kPciCommandOffset, command);
  }
  if ((command & (kCmdIoSpace | kCmdMemorySpace)) != (kCmdIoSpace | kCmdMemorySpace)) {
    command |= kCmdIoSpace | kCmdMemorySpace;
    p.pci.write(bus, dev, fn, kPciCommandOffset, command);
  }
}

void init_adapter_record(Platform& p, AdapterRecord& r, uint32_t id, uint16_t bus, uint16_t dev,
                         uint16_t fn, uint32_t override_id) {
  enable_adapter(p, bus, dev, fn);
  r.vendor_id = vendor_of(id);
  r.device_id = device_of(id);
  r.bus = static_cast<uint8_t>(bus);
  r.device = static_cast<uint8_t>(dev);
  r.function = static_cast<uint8_t>(fn);
  // The EEPROM is read in runs of one lane.
  WaitScheduler scheduler(p.timer);
  PartPacing pacing(scheduler);
  if (is_family_a(id, override_id)) {
    r.base_address = p.pci.read(bus, dev, fn, kCfgBar1) & kIoBaseMask;
    r.access_mode = kFamilyAAccess;
    r.eeprom_reg = r.base_address + kFamilyARegOffset;
    r.eeprom_words = scheduler.run_alone(eeprom_detect_size(adapter_eeprom(p, r, pacing)));
  } else {
    r.base_address = p.pci.read(bus, dev, fn, kCfgBar0) & kMemBaseMask;
    r.access_mode = kFamilyBAccess;
    r.eeprom_reg = r.base_address + kFamilyBRegOffset;
    r.eeprom_words = kFamilyBEepromWords;
  }
  r.checksum_word = scheduler.run_alone(eeprom_read_checksum_word(adapter_eeprom(p, r, pacing)));
  scheduler.run_alone(read_adapter_mac(adapter_eeprom(p, r, pacing), r));
  scheduler.run_alone(read_adapter_pwa(adapter_eeprom(p, r, pacing), r));
  delay_us(p, kInitSettleUs);
}

bool is_network_controller(uint32_t class_dword) { return static_cast<uint8_t>(class_dword >> 24) == kClassNetwork; }

bool is_bridge(uint32_t class_dword) {
  const uint8_t base_class = static_cast<uint8_t>(class_dword >> 24);
  const uint8_t subclass = static_cast<uint8_t>(class_dword >> 16);
  return base_class == kClassBridge &&
         (subclass == kSubclassHostBridge || subclass == kSubclassPciBridge);
}

// Reads `count` consecutive EEPROM words as bytes, low byte first.
Task<> read_word_bytes(EepromDevice d, uint16_t first, uint8_t* bytes, int count) {
  for (int k = 0; k < count; ++k) {
    uint16_t word = 0;
    co_await eeprom_read_words(d, static_cast<uint16_t>(first + k), &word, 1);
    bytes[2 * k] = static_cast<uint8_t>(word & 0xFF);
    bytes[2 * k + 1] = static_cast<uint8_t>(word >> 8);
  }
}

// The walk of the buses, devices and functions that fills the table. The
// access method runs one pass, or one per way it has of making configuration
// cycles; the bus limit carries over from one pass to the next.
class BusScan {
 public:
  BusScan(Platform& p, uint32_t override_id, AdapterTable& table) : p_(p), override_id_(override_id), table_(table) {}

  // One pass over every bus and device the method reaches now; true when it
  // found a supported adapter.
  bool pass();
  uint16_t adapters() const { return count_; }

 private:
  Platform& p_;
  uint32_t override_id_;
  AdapterTable& table_;
  int16_t bus_limit_ = kInitialBusLimit;
  uint16_t count_ = 0;
};

}  // namespace

int is_supported_adapter(uint32_t id, uint32_t override_id) {
  if (vendor_of(id) == kVendorId && is_supported_device_id(device_of(id))) return 1;
  return (override_id != 0 && id == override_id) ? 1 : 0;
}

Task<> read_adapter_mac(EepromDevice d, AdapterRecord& r) {
  co_await read_word_bytes(d, 0, r.mac.data(), 3);
  std::snprintf(r.mac_text, sizeof r.mac_text, "%02X%02X%02X%02X%02X%02X", r.mac[0], r.mac[1],
                r.mac[2], r.mac[3], r.mac[4], r.mac[5]);
}

Task<> read_adapter_pwa(EepromDevice d, AdapterRecord& r) {
  co_await read_word_bytes(d, kPwaWord, r.pwa.data(), 2);
  std::snprintf(r.pwa_text, sizeof r.pwa_text, "%02X%02X%02X-0%02X", r.pwa[1], r.pwa[0], r.pwa[3],
                r.pwa[2]);
}

void format_adapter_row(AdapterTable& table, AdapterRecord& r) {
  ++table.row_number;
  // A row is at most 70 characters; format with room to spare, then keep what fits.
  char row[160] = {};
  std::snprintf(row, sizeof row, "\n %i   %X   %02X   %04X-%04X      %12s     %10s  %3i   %04X",
                table.row_number, r.bus, r.device, r.vendor_id, r.device_id, r.mac_text, r.pwa_text,
                r.eeprom_words, r.checksum_word);
  std::memcpy(r.row_text, row, sizeof r.row_text - 1);
  r.row_text[sizeof r.row_text - 1] = '\0';
}

bool BusScan::pass() {
  bool found = false;
  ScanSeen seen;
  const int devices_per_bus = p_.pci.devices_per_bus();
  // Buses past the limit that the access method knows to hold functions are
  // visited too: servers number their buses sparsely, and an adapter there
  // must not go unlisted.
  const int listed_bus_limit = p_.pci.listed_bus_limit();
  for (int16_t bus = 0; bus < bus_limit_ || bus < listed_bus_limit; ++bus) {
    if (bus == 0) --bus_limit_;
    for (int16_t dev = 0; dev < devices_per_bus; ++dev) {
      for (int16_t fn = 0; fn < kFunctionsPerDevice; ++fn) {
        const uint32_t id = p_.pci.read(bus, dev, fn, kCfgId);
        if (id == kEmptyFunction) {
          if (fn == 0) break;
          continue;
        }
        if (is_supported_adapter(id, override_id_)) {
          found = true;
          // A ninth adapter has no slot: it is neither stored nor listed,
          // and the scan goes on so bridges still raise the bus limit.
          if (count_ < table_.slots.size()) {
            table_.current = count_;
            ++count_;
            init_adapter_record(p_, table_.current_adapter(), id, bus, dev, fn, override_id_);
            format_adapter_row(table_, table_.current_adapter());
          }
        }
        const uint32_t class_dword = p_.pci.read(bus, dev, fn, kCfgClassRevision);
        ++seen.functions;
        if (is_network_controller(class_dword)) ++seen.network_controllers;
        if (is_bridge(class_dword)) ++bus_limit_;
        if (fn == 0) {
          const uint32_t header = (p_.pci.read(bus, dev, fn, kCfgHeaderType) >> 16) & 0xFF;
          if (!(header & kHeaderMultiFunction)) break;
        }
      }
    }
  }
  if (seen.functions > table_.seen.functions) {
    table_.seen.functions = seen.functions;
    table_.seen.network_controllers = seen.network_controllers;
  }
  return found;
}

uint16_t discover_adapters(Platform& p, uint32_t override_id, AdapterTable& table) {
  if (!p.pci.detect()) return 0;
  table.seen.pci_found = true;
  BusScan scan(p, override_id, table);
  p.pci.scan([&scan] { return scan.pass(); });
  return scan.adapters();
}

void note_no_supported_adapter(Platform& p, const ScanSeen& seen, uint32_t override_id) {
  if (!seen.pci_found) {
    con_note(p, "\nvornax: no PCI configuration mechanism was found, so no PCI function was seen.\n");
    return;
  }
  if (override_id != 0) {
    con_note(p,
             "\nvornax: no supported adapter among the PCI functions seen: %u (network controllers: %u), and none "
             "with the ID %08X given with -OVERRIDE=.\n",
             unsigned{seen.functions}, unsigned{seen.network_controllers}, static_cast<unsigned>(override_id));
    return;
  }
  con_note(p,
           "\nvornax: no supported adapter among the PCI functions seen: %u (network controllers: %u). "
           "-OVERRIDE=<device ID><vendor ID> (8 hex digits), as the first argument, admits an adapter of another "
           "ID.\n",
           unsigned{seen.functions}, unsigned{seen.network_controllers});
}

}  // namespace vornax
