// The capture's reading: one walk of the configuration space for every
// function's header as found, then the utility's own discovery, then every
// word of each adapter's EEPROM.
#include "programs/vornax/machine_capture.h"

#include <vector>

#include "common/result_codes.h"
#include "eeprom/microwire.h"
#include "hw/wait_scheduler.h"
#include "pci/adapter_table.h"
#include "pci/config_header.h"
#include "pci/discovery.h"
#include "platform/console_print.h"

namespace vornax {
namespace {

// The walk over every bus, and the header's layout beyond its registers.
constexpr int kBuses = 256;
constexpr int kBarBytes = 4;
constexpr size_t kDeviceBars = 6;
constexpr size_t kBridgeBars = 2;  // a bridge's header holds its bus numbers after BAR1
constexpr uint8_t kHeaderLayoutMask = 0x7F;
constexpr uint8_t kHeaderBridge = 0x01;
// Configuration mechanism 2 addresses 16 devices a bus, mechanism 1 (and the kernel) 32.
constexpr int kMechanism2DevicesPerBus = 16;

// What the EEPROM size detection answers for parts the machine file has no
// size for: a data-out line held low answers the first address bit with the
// leading zero (2 words), one that floats high never answers (0).
constexpr int16_t kDetectedDataOutLow = 2;
constexpr int16_t kDetectedNoAnswer = 0;
constexpr int16_t kSmallPartWords = 64;
constexpr int16_t kLargePartWords = 256;
constexpr int kSmallAddressBits = 6;
constexpr int kLargeAddressBits = 8;

sim::PciFunctionConfig read_header(PciConfigAccess& pci, uint16_t bus, uint16_t dev, uint16_t fn, uint32_t id) {
  sim::PciFunctionConfig f;
  f.bus = static_cast<uint8_t>(bus);
  f.device = static_cast<uint8_t>(dev);
  f.function = static_cast<uint8_t>(fn);
  f.vendor_id = static_cast<uint16_t>(id & 0xFFFF);
  f.device_id = static_cast<uint16_t>(id >> 16);
  const uint32_t command_status = pci.read(bus, dev, fn, kCfgCommandStatus);
  f.command = static_cast<uint16_t>(command_status & 0xFFFF);
  f.status = static_cast<uint16_t>(command_status >> 16);
  const uint32_t class_revision = pci.read(bus, dev, fn, kCfgClassRevision);
  f.class_code = class_revision >> 8;
  f.revision = static_cast<uint8_t>(class_revision & 0xFF);
  f.header_type = static_cast<uint8_t>(pci.read(bus, dev, fn, kCfgHeaderDword) >> 16);
  const bool bridge = (f.header_type & kHeaderLayoutMask) == kHeaderBridge;
  for (size_t i = 0; i < (bridge ? kBridgeBars : kDeviceBars); ++i)
    f.bars[i] = pci.read(bus, dev, fn, static_cast<uint16_t>(kCfgBar0 + kBarBytes * i));
  if (bridge) {
    const uint32_t buses = pci.read(bus, dev, fn, kCfgBusNumbers);
    f.secondary_bus = static_cast<uint8_t>(buses >> 8);
    f.subordinate_bus = static_cast<uint8_t>(buses >> 16);
  }
  return f;
}

// Every function the access method reaches, in the discovery's order, before
// discovery turns on the adapters' decoding.
std::vector<sim::PciFunctionConfig> walk_functions(PciConfigAccess& pci) {
  std::vector<sim::PciFunctionConfig> found;
  const int devices = pci.devices_per_bus();
  for (int bus = 0; bus < kBuses; ++bus) {
    for (int dev = 0; dev < devices; ++dev) {
      for (int fn = 0; fn < kFunctionsPerDevice; ++fn) {
        const uint32_t id = pci.read(bus, dev, fn, kCfgId);
        if (id == kEmptyFunction) {
          if (fn == 0) break;
          continue;
        }
        found.push_back(read_header(pci, bus, dev, fn, id));
        if (fn == 0 && !(found.back().header_type & kHeaderMultiFunction)) break;
      }
    }
  }
  return found;
}

// The part as the utility sees it: its size and words, or the fault that
// makes a simulated part answer the same.
sim::EepromConfig read_part(Platform& p, const AdapterRecord& r) {
  sim::EepromConfig e;
  e.address_bits = r.eeprom_words == kLargePartWords ? kLargeAddressBits : kSmallAddressBits;
  if (r.eeprom_words == kDetectedNoAnswer) {
    e.faults.absent = true;
    return e;
  }
  e.faults.data_out_stuck_low = r.eeprom_words == kDetectedDataOutLow;
  WaitScheduler scheduler(p.timer);
  PartPacing pacing(scheduler);
  e.words.resize(static_cast<size_t>(r.eeprom_words));
  scheduler.run_alone(eeprom_read_words(adapter_eeprom(p, r, pacing), 0, e.words.data(), r.eeprom_words));
  return e;
}

bool has_capturable_size(int16_t words) {
  return words == kSmallPartWords || words == kLargePartWords || words == kDetectedDataOutLow ||
         words == kDetectedNoAnswer;
}

}  // namespace

MachineCapture capture_machine(Platform& p, uint32_t override_id) {
  MachineCapture result;
  std::vector<sim::PciFunctionConfig> functions;
  if (p.pci.detect()) {
    p.pci.scan([&] {
      functions = walk_functions(p.pci);
      return true;
    });
  }
  AdapterTable table;
  table.adapter_count = static_cast<uint8_t>(discover_adapters(p, override_id, table));
  if (table.adapter_count == 0) {
    con_note(p, "vornax: nothing captured: no supported adapter was found.");
    note_no_supported_adapter(p, table.seen, override_id);
    result.code = kResultNoAdapter;
    return result;
  }
  if (p.pci.devices_per_bus() == kMechanism2DevicesPerBus) result.machine.mechanism = sim::PciMechanism::kTwo;

  // The adapters in the table's order are the supported functions in the walk's order.
  std::vector<bool> is_adapter(functions.size(), false);
  size_t next = 0;
  for (int slot = 0; slot < table.adapter_count; ++slot) {
    const AdapterRecord& r = table.slots[static_cast<size_t>(slot)];
    while (next < functions.size() &&
           !(functions[next].bus == r.bus && functions[next].device == r.device &&
             is_supported_adapter(uint32_t{functions[next].device_id} << 16 | functions[next].vendor_id,
                                  override_id)))
      ++next;
    if (next == functions.size()) {
      con_note(p, "vornax: adapter %i (bus %u device %u) and those after it were not seen by the walk of the "
                  "configuration space and are not captured.\n",
               slot + 1, unsigned{r.bus}, unsigned{r.device});
      break;
    }
    if (!has_capturable_size(r.eeprom_words)) {
      con_note(p, "vornax: cannot capture adapter %i (bus %u device %u): its EEPROM answers as %i words, a size the "
                  "machine file has no part for (64 or 256 words).\n",
               slot + 1, unsigned{r.bus}, unsigned{r.device}, int{r.eeprom_words});
      result.code = kExitCannotCapture;
      return result;
    }
    sim::AdapterConfig a;
    a.pci = functions[next];
    a.family = r.access_mode == kFamilyBAccess ? sim::AdapterFamily::B : sim::AdapterFamily::A;
    a.eeprom = read_part(p, r);
    result.machine.adapters.push_back(a);
    is_adapter[next++] = true;
  }
  for (size_t i = 0; i < functions.size(); ++i)
    if (!is_adapter[i]) result.machine.functions.push_back(functions[i]);
  return result;
}

}  // namespace vornax
