// Writing a machine in the machine file's canonical form: every field
// spelled out, IDs, registers and EEPROM words as hex strings.
#include "programs/vornax-sim/machine_file/json_layout.h"
#include "programs/vornax-sim/machine_file/machine_file.h"
#include "programs/vornax-sim/machine_file/machine_file_fields.h"

namespace vornax::sim {
namespace {

// Hex digits per field: as wide as the register it stands for.
constexpr int kDigits8 = 2;
constexpr int kDigits16 = 4;
constexpr int kDigitsClass = 6;
constexpr int kDigits32 = 8;
// Enough for the BIOS area, whose addresses run from 0xE0000 to 0xFFFFF.
constexpr int kDigitsBiosAddress = 5;

// Json is an ordered_json, so members keep the order in which they are assigned here.
Json pci_json(const PciFunctionConfig& f) {
  Json j;
  j["bus"] = f.bus;
  j["device"] = f.device;
  j["function"] = f.function;
  // Padding keeps the register's width visible: 0x1A is written as "0x001A". number_value reads
  // such strings back.
  j["vendor_id"] = hex_text(f.vendor_id, kDigits16);
  j["device_id"] = hex_text(f.device_id, kDigits16);
  j["class_code"] = hex_text(f.class_code, kDigitsClass);
  j["revision"] = hex_text(f.revision, kDigits8);
  j["header_type"] = hex_text(f.header_type, kDigits8);
  j["command"] = hex_text(f.command, kDigits16);
  j["status"] = hex_text(f.status, kDigits16);
  Json bars = Json::array();
  for (uint32_t bar : f.bars) bars.push_back(hex_text(bar, kDigits32));
  j["bars"] = bars;
  // Written for bridges only, because read_pci refuses both keys on any other function and the
  // file could not be loaded again.
  if (f.is_bridge()) {
    j["secondary_bus"] = f.secondary_bus;
    j["subordinate_bus"] = f.subordinate_bus;
  }
  return j;
}

Json eeprom_json(const EepromConfig& e) {
  Json j;
  // Only size is written, since read_eeprom refuses a file that also has address_bits. Six address
  // bits give 1 << 6 = 64.
  j["size"] = 1 << e.address_bits;
  j["program_time_ns"] = e.program_time_ns;
  j["faults"] = Json{{"bits_never_program", e.faults.bits_never_program},
                     {"never_ready", e.faults.never_ready},
                     {"absent", e.faults.absent},
                     {"data_out_stuck_low", e.faults.data_out_stuck_low},
                     {"ignores_ewen", e.faults.ignores_ewen}};
  Json words = Json::array();
  // Lists the words held and no more, so a list shorter than the part stays short.
  for (uint16_t w : e.words) words.push_back(hex_text(w, kDigits16));
  j["words"] = words;
  return j;
}

}  // namespace

// The counterpart of machine_from_json_text. A key added here must also be taken by the matching
// reader, whose finish() refuses keys it does not know.
std::string machine_to_json_text(const MachineConfig& m) {
  Json j;
  j["format"] = kMachineFileFormat;
  j["version"] = kMachineFileVersion;
  // Starts as an array on purpose: a default Json is null, which array_value would refuse on
  // loading when there are no headers.
  Json headers = Json::array();
  for (const Bios32HeaderConfig& h : m.bios32_headers)
    headers.push_back(Json{{"address", hex_text(h.address, kDigitsBiosAddress)}, {"checksum_ok", h.checksum_ok}});
  j["bios32_headers"] = headers;
  // Relies on kOne and kTwo having the values 1 and 2, the two numbers the reader accepts.
  j["pci_mechanism"] = static_cast<int>(m.mechanism);
  j["keyboard_controller_stuck"] = m.kbc_stuck;
  j["a20_enabled_at_start"] = m.a20_enabled_at_start;
  j["timer_start_count"] = m.pit_start_count;
  j["access_costs_ns"] = Json{{"port", m.costs.port_ns},
                              {"memory", m.costs.memory_ns},
                              {"spin", m.costs.spin_ns},
                              {"ram", m.costs.ram_ns},
                              {"simple_instruction", m.costs.simple_instruction_ns},
                              {"system_instruction", m.costs.system_instruction_ns},
                              {"kbc_accept", m.costs.kbc_accept_ns}};
  Json functions = Json::array();
  for (const PciFunctionConfig& f : m.functions) functions.push_back(pci_json(f));
  j["pci_functions"] = functions;
  Json adapters = Json::array();
  for (const AdapterConfig& a : m.adapters) {
    Json aj;
    aj["family"] = a.family == AdapterFamily::A ? "A" : "B";
    aj["pci"] = pci_json(a.pci);
    aj["eeprom"] = eeprom_json(a.eeprom);
    // An empty name is left out because read_interface refuses one but accepts a missing key.
    if (!a.interface.empty()) aj["interface"] = a.interface;
    adapters.push_back(aj);
  }
  j["adapters"] = adapters;
  return json_layout(j);
}

}  // namespace vornax::sim
