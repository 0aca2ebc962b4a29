// The --show-machine report. The NIC numbers come from running the utility's
// own discovery on a throwaway copy of the machine, so they are what a run
// will list, whatever the bus layout.
#include "programs/vornax-sim/machine_report.h"

#include <stdexcept>

#include "common/format_text.h"

#include "eeprom/checksum.h"
#include "pci/discovery.h"
#include "sim/adapter_register.h"
#include "sim/default_machine.h"
#include "sim/sim_fault.h"
#include "programs/vornax-sim/sim_machine.h"

namespace vornax::sim {
namespace {

constexpr uint16_t kErased = 0xFFFF;  // words the file does not list
constexpr int kMacWords = 3;
constexpr size_t kWordsPerLine = 8;   // the dump file's layout

// Discovery on the copy must not print or wait for anyone.
class SilentConsole : public Console {
 public:
  void write(std::string_view) override {}
  void clear_screen() override {}
  bool key_available() override { return false; }
  void read_key() override {}
};

// SimMachine's constructor needs a calendar, but the report prints no date, so a value-initialised
// one does.
class AnyDay : public Calendar {
 public:
  LocalDate today() override { return {}; }
};

std::vector<uint16_t> all_words(const EepromConfig& e) {
  std::vector<uint16_t> words = e.words;
  // The size comes from the address width: 6 bits give 64 words, so a file listing 10 gets 54
  // erased ones after them. The readers below rely on this when they index words directly or take
  // the last one.
  words.resize(size_t{1} << e.address_bits, kErased);
  return words;
}

// The address as the listing shows it: word k gives bytes 2k (low) and 2k + 1 (high).
std::string mac_text(const std::vector<uint16_t>& words) {
  // Words 1100, 3322, 5544 give 001122334455.
  std::string text;
  for (int k = 0; k < kMacWords; ++k)
    text += format_text("%02X%02X", words[static_cast<size_t>(k)] & 0xFF, words[static_cast<size_t>(k)] >> 8);
  return text;
}

std::string pwa_text(const std::vector<uint16_t>& words) {
  // Here the high byte comes first, the reverse of the network address. Words 1234 and 5607 give
  // 123456-007; the zero after the dash is part of the format, not data.
  const uint16_t first = words[kPwaWord];
  const uint16_t second = words[kPwaWord + 1];
  return format_text("%02X%02X%02X-0%02X", first >> 8, first & 0xFF, second >> 8, second & 0xFF);
}

std::string faults_text(const EepromFaults& f) {
  std::string text;
  auto add = [&text](bool on, const char* name) {
    // The separator goes in front of a name only when another precedes it, so a single fault
    // prints without a comma.
    if (on) text += (text.empty() ? "" : ", ") + std::string(name);
  };
  add(f.bits_never_program, "bits never program");
  add(f.never_ready, "never ready");
  add(f.absent, "absent");
  add(f.data_out_stuck_low, "data-out stuck low");
  add(f.ignores_ewen, "ignores EWEN");
  return text.empty() ? "none" : text;
}

std::string register_text(const AdapterConfig& a) {
  if (a.family == AdapterFamily::A)
    return format_text("I/O port 0x%04X", static_cast<uint32_t>(register_address(a)));
  return format_text("memory 0x%08X", static_cast<uint32_t>(register_address(a)));
}

std::string function_line(const PciFunctionConfig& f) {
  std::string line = format_text("  %02X:%02X.%X  %04X-%04X  class %06X  command %04X", f.bus, f.device, f.function,
                            f.vendor_id, f.device_id, f.class_code, f.command);
  // The bus range prints in decimal, while the bus in the location before it is hex.
  if (f.is_bridge())
    line += format_text("  bridge to bus %u-%u", f.secondary_bus, f.subordinate_bus);
  return line + "\n";
}

}  // namespace

DiscoveryOrder discovery_order(const MachineConfig& config) {
  DiscoveryOrder order;
  // Zero means both "not found" and "not numbered yet"; the matching below relies on the second
  // meaning to use each adapter once.
  order.nic.assign(config.adapters.size(), 0);
  SilentConsole console;
  AnyDay calendar;
  try {
    SimMachine machine(config, console, calendar);
    AdapterTable table;
    const uint16_t found = discover_adapters(machine.platform(), 0, table);
    for (uint16_t slot = 0; slot < found && slot < table.slots.size(); ++slot) {
      const AdapterRecord& r = table.slots[slot];
      // The first adapter at that bus and device (lowest function first) not yet numbered.
      size_t best = config.adapters.size();
      for (size_t i = 0; i < config.adapters.size(); ++i) {
        const PciFunctionConfig& f = config.adapters[i].pci;
        // A discovery record is matched by bus, device and IDs, without its function, so several
        // functions of one device fit the same record. Taking the lowest unnumbered one settles
        // which. If adapters[0] is function 1 and adapters[1] is function 0 of the same device,
        // the first slot goes to adapters[1] and the second to adapters[0].
        if (order.nic[i] != 0 || f.bus != r.bus || f.device != r.device || f.vendor_id != r.vendor_id ||
            f.device_id != r.device_id)
          continue;
        // The adapter count stands for "no match yet" and must be tested first, since it is not a
        // valid index.
        if (best == config.adapters.size() || f.function < config.adapters[best].pci.function) best = i;
      }
      // Slots count from 0 and NIC numbers from 1, which keeps 0 free for adapters not found. A
      // record that matches no adapter is passed over.
      if (best < config.adapters.size()) order.nic[best] = slot + 1;
    }
  } catch (const Fault& fault) {
    // Numbers are given only after discovery returns, so a fault during it leaves every adapter at
    // 0.
    order.problem = fault.what();
  } catch (const std::invalid_argument& refused) {
    // A configuration that SimMachine refuses becomes text as well, so the report can still show
    // what the file holds.
    order.problem = refused.what();
  }
  return order;
}

std::string machine_report(const MachineConfig& config, const std::string& file_name) {
  std::string out = "Machine file: " + file_name + "\n";
  if (config.bios32_headers.empty()) out += "BIOS32 header: none\n";
  for (const Bios32HeaderConfig& h : config.bios32_headers)
    out += format_text("BIOS32 header: at 0x%05X, checksum %s\n", h.address, h.checksum_ok ? "right" : "wrong");
  out += format_text("PCI configuration mechanism: %d\n", static_cast<int>(config.mechanism));
  out += format_text("Keyboard controller: %s; A20 %s at start\n", config.kbc_stuck ? "stuck" : "working",
                config.a20_enabled_at_start ? "open" : "closed");
  out += "\nOther PCI functions:\n";
  if (config.functions.empty()) out += "  none\n";
  for (const PciFunctionConfig& f : config.functions) out += function_line(f);

  // Discovery supplies only the NIC numbers. Everything else about an adapter comes from the
  // configuration, so the loop below still runs in full when discovery stopped early.
  const DiscoveryOrder order = discovery_order(config);
  if (!order.problem.empty()) out += "\nDiscovery stopped: " + order.problem + "\n";
  for (size_t i = 0; i < config.adapters.size(); ++i) {
    const AdapterConfig& a = config.adapters[i];
    const std::vector<uint16_t> words = all_words(a.eeprom);
    // The checksum is kept in the last word of the part, which is why the image must be filled to
    // full size first; the last word the file lists may be a different one.
    const uint16_t stored = words.back();
    const uint16_t computed = eeprom_image_checksum(words);
    out += "\nadapters[" + std::to_string(i) + "]: ";
    out += order.nic[i] ? format_text("slot %d (-nic=%d)\n", order.nic[i], order.nic[i])
                        : std::string("not found by discovery\n");
    out += format_text("  Bus %X  Dev %02X  Function %X  Vendor-Device %04X-%04X  family %s, register %s\n", a.pci.bus,
                  a.pci.device, a.pci.function, a.pci.vendor_id, a.pci.device_id,
                  a.family == AdapterFamily::A ? "A" : "B", register_text(a).c_str());
    out += format_text("  EEPROM %zu words, programming time %llu ns, faults: %s\n", words.size(),
                  static_cast<unsigned long long>(a.eeprom.program_time_ns), faults_text(a.eeprom.faults).c_str());
    out += "  Network address " + mac_text(words) + "  PWA number " + pwa_text(words) + "\n";
    if (!a.interface.empty()) out += "  Interface " + a.interface + "\n";
    out += format_text("  Checksum: stored %04X, computed %04X (%s)\n", stored, computed,
                  stored == computed ? "right" : "wrong");
    for (size_t w = 0; w < words.size(); ++w) {
      out += format_text("%04X ", words[w]);
      // Breaks the line after words 7, 15, 23 and so on. The word count is a power of two, so a
      // part of 8 words or more ends on a full line and needs no closing line feed.
      if (w % kWordsPerLine == kWordsPerLine - 1) out += "\n";
    }
  }
  return out;
}

}  // namespace vornax::sim
