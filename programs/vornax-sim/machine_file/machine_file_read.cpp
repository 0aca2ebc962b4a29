// Reading and checking a machine file. Every refusal names the field (its
// JSON path) and the problem; nothing reaches the simulated PC unchecked.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>

#include "programs/vornax-sim/machine_file/machine_file.h"
#include "programs/vornax-sim/machine_file/machine_json_parse.h"
#include "programs/vornax-sim/machine_file/plain_machine_files.h"
#include "sim/adapter_register.h"
#include "sim/bios_area.h"
#include "sim/kbc_device.h"
#include "sim/pit_device.h"
#include "sim/sim_pc.h"

namespace vornax::sim {
namespace {

// Turns a machine file's JSON text into a MachineConfig and refuses values out of range.
// machine_from_json_text checks format and version first, then hands each nested object to a
// reader that takes its members through ObjectFields and ends with finish(), which rejects
// leftover keys. Conflicts between objects wait for check_machine, which needs the whole
// configuration. load_machine reads the file under a size limit, builds the configuration and then
// replays the journal over it, so its result can be ahead of the file's own words.
constexpr uint64_t kMax8 = 0xFF;
constexpr uint64_t kMax16 = 0xFFFF;
constexpr uint64_t kMax24 = 0xFFFFFF;
constexpr uint64_t kMax32 = 0xFFFFFFFF;
constexpr uint64_t kMaxBus = 255;
constexpr uint64_t kMaxDevice = 31;
constexpr uint64_t kMaxFunction = 7;
constexpr size_t kBarCount = 6;
constexpr uint16_t kNoVendor = 0xFFFF;  // what an empty slot answers
constexpr uint32_t kNetworkClass = 0x020000;

constexpr uint64_t kMaxAccessCostNs = 1'000'000'000;      // a second per bus cycle is already absurd
constexpr uint64_t kMaxProgramTimeNs = 10'000'000'000;    // ten seconds per programming cycle
// Address widths of the two EEPROM sizes accepted: 1 << 6 is 64 words and 1 << 8 is 256.
constexpr int kSmallAddressBits = 6;
constexpr int kLargeAddressBits = 8;

// How far the adapters' EEPROM control registers may lie (sim/adapter_register.h
// places them).
constexpr uint64_t kLastIoPort = 0xFFFF;
constexpr uint64_t kLastRegisterAddress = 0xFFFFFFFC;  // a 32-bit register must fit below 4 GiB
constexpr size_t kLongestInterfaceName = 15;  // the kernel's IFNAMSIZ, less its terminating zero

std::string location_text(const PciFunctionConfig& f) {
  return "bus " + std::to_string(f.bus) + " device " + std::to_string(f.device) + " function " +
         std::to_string(f.function);
}

// One PCI function. Adapters name their class optionally (an Ethernet
// controller by default) but must give their base address registers.
PciFunctionConfig read_pci(const Json& value, const std::string& path, bool is_adapter) {
  ObjectFields o(value, path);
  PciFunctionConfig f;
  // required_number and optional_number get the largest value each field may hold, so the
  // narrowing casts here and below lose no bits.
  f.bus = static_cast<uint8_t>(o.required_number("bus", kMaxBus));
  f.device = static_cast<uint8_t>(o.required_number("device", kMaxDevice));
  f.function = static_cast<uint8_t>(o.required_number("function", kMaxFunction));
  f.vendor_id = static_cast<uint16_t>(o.required_number("vendor_id", kMax16));
  if (f.vendor_id == kNoVendor)
    throw MachineFileError(member_path(path, "vendor_id"), "0xFFFF is what an empty slot answers, not a vendor");
  f.device_id = static_cast<uint16_t>(o.required_number("device_id", kMax16));
  f.class_code = static_cast<uint32_t>(is_adapter ? o.optional_number("class_code", kMax24, kNetworkClass)
                                                  : o.required_number("class_code", kMax24));
  f.revision = static_cast<uint8_t>(o.optional_number("revision", kMax8, 0));
  f.header_type = static_cast<uint8_t>(o.optional_number("header_type", kMax8, 0));
  f.command = static_cast<uint16_t>(o.optional_number("command", kMax16, 0));
  f.status = static_cast<uint16_t>(o.optional_number("status", kMax16, 0));

  // The list may be shorter than six; registers it does not reach keep the value a default
  // PciFunctionConfig gives them.
  const Json* bars = is_adapter ? &o.required("bars") : o.optional("bars");
  if (bars) {
    const std::string bars_path = member_path(path, "bars");
    array_value(*bars, bars_path);
    if (bars->size() > kBarCount)
      throw MachineFileError(bars_path, std::to_string(bars->size()) + " entries: a function has at most 6 base address registers");
    for (size_t i = 0; i < bars->size(); ++i)
      f.bars[i] = static_cast<uint32_t>(number_value((*bars)[i], element_path(bars_path, i), kMax32));
  }

  // Asked only now, after header_type has been stored, because the kind of function decides
  // whether the two bus numbers are required or refused.
  const bool bridge = f.is_bridge();
  if (bridge) {
    f.secondary_bus = static_cast<uint8_t>(o.required_number("secondary_bus", kMaxBus));
    f.subordinate_bus = static_cast<uint8_t>(o.required_number("subordinate_bus", kMaxBus));
    // Bus numbers must grow away from the root: a bridge on bus 0 needs a secondary bus of at
    // least 1, and with secondary bus 2 a subordinate bus of 2 passes while 1 is refused.
    if (f.secondary_bus <= f.bus)
      throw MachineFileError(member_path(path, "secondary_bus"), "the bus behind a bridge must be above the bridge's own bus " + std::to_string(f.bus));
    if (f.subordinate_bus < f.secondary_bus)
      throw MachineFileError(member_path(path, "subordinate_bus"), "must not be below the secondary bus " + std::to_string(f.secondary_bus));
  } else {
    // finish() would refuse these keys as well, since nothing takes them here, but it could not
    // give this reason.
    for (const char* key : {"secondary_bus", "subordinate_bus"})
      if (o.has(key))
        throw MachineFileError(member_path(path, key), "only a PCI-to-PCI bridge (header type 0x01) has one");
  }
  // Must follow the last member read: called earlier, it would refuse valid keys that had not been
  // taken yet.
  o.finish();
  return f;
}

// Each fault is off unless the file switches it on, so an empty object describes a part without
// faults.
EepromFaults read_faults(const Json& value, const std::string& path) {
  ObjectFields o(value, path);
  EepromFaults faults;
  faults.bits_never_program = o.optional_bool("bits_never_program", false);
  faults.never_ready = o.optional_bool("never_ready", false);
  faults.absent = o.optional_bool("absent", false);
  faults.data_out_stuck_low = o.optional_bool("data_out_stuck_low", false);
  faults.ignores_ewen = o.optional_bool("ignores_ewen", false);
  o.finish();
  return faults;
}

// Settles the word count first, from either size or address_bits, because the family check and the
// limit on the words list both depend on it. The family is passed in since it belongs to the
// enclosing adapter object.
EepromConfig read_eeprom(const Json& value, const std::string& path, AdapterFamily family) {
  ObjectFields o(value, path);
  EepromConfig e;
  // has() only looks and does not take the key; the branch that reads the value does that.
  const bool has_size = o.has("size");
  const bool has_bits = o.has("address_bits");
  if (has_size && has_bits)
    throw MachineFileError(member_path(path, "address_bits"), "give either size or address_bits, not both");
  int words = 0;
  std::string size_path;
  if (has_bits) {
    size_path = member_path(path, "address_bits");
    const uint64_t bits = o.required_number("address_bits", kMax8);
    if (bits != kSmallAddressBits && bits != kLargeAddressBits)
      throw MachineFileError(size_path, "must be 6 (64 words) or 8 (256 words), not " + std::to_string(bits));
    e.address_bits = static_cast<int>(bits);
    words = 1 << e.address_bits;
  } else {
    size_path = member_path(path, "size");
    // Also reached when neither key is present, in which case the error says that size is missing.
    const uint64_t size = o.required_number("size", kMax32);
    if (size != kSmallEepromWords && size != kLargeEepromWords)
      throw MachineFileError(size_path, "an EEPROM has 64 or 256 words, not " + std::to_string(size));
    words = static_cast<int>(size);
    // The reverse of the shift above: 64 words give 6 bits and 256 give 8, so both spellings leave
    // the same configuration.
    e.address_bits = size == kSmallEepromWords ? kSmallAddressBits : kLargeAddressBits;
  }
  // size_path holds whichever key the file used, so the refusal points at a key the user can find.
  if (family == AdapterFamily::B && words != kSmallEepromWords)
    throw MachineFileError(size_path, "family B reads its EEPROM as 64 words; a " + std::to_string(words) +
                                          "-word part does not fit");

  if (const Json* contents = o.optional("words")) {
    const std::string words_path = member_path(path, "words");
    array_value(*contents, words_path);
    if (contents->size() > static_cast<size_t>(words))
      throw MachineFileError(words_path, std::to_string(contents->size()) + " words do not fit a " +
                                             std::to_string(words) + "-word EEPROM");
    // A short list is stored as it is, without padding. The journal code counts the words after
    // its end as 0xFFFF, so code that indexes e.words must allow for fewer entries than the part
    // has.
    e.words.reserve(contents->size());
    for (size_t i = 0; i < contents->size(); ++i)
      e.words.push_back(static_cast<uint16_t>(number_value((*contents)[i], element_path(words_path, i), kMax16)));
  }
  // The fallback comes from a default EepromConfig, so the default time is not repeated here.
  e.program_time_ns = o.optional_number("program_time_ns", kMaxProgramTimeNs, EepromConfig{}.program_time_ns);
  if (const Json* faults = o.optional("faults")) e.faults = read_faults(*faults, member_path(path, "faults"));
  o.finish();
  return e;
}

// Works on the caller's ObjectFields instead of a new one, so that "family" is marked as taken
// there and the caller's finish() accepts it.
AdapterFamily read_family(ObjectFields& o) {
  const std::string family = o.required_string("family");
  if (family == "A") return AdapterFamily::A;
  if (family == "B") return AdapterFamily::B;
  throw MachineFileError(member_path(o.path(), "family"),
                         "unknown family " + quoted_value(family) + ": \"A\" (EEPROM register on an I/O port) or \"B\" (in memory)");
}

// A Linux interface name: 1 to 15 bytes, none of them a space, a control
// character or "/", and neither "." nor "..".
std::string read_interface(ObjectFields& o) {
  const Json* value = o.optional("interface");
  // Only an absent key gives the empty string; an empty name written in the file is refused below.
  // The writer leaves the key out when the string is empty, which keeps the two consistent.
  if (value == nullptr) return "";
  const std::string path = member_path(o.path(), "interface");
  const std::string name = string_value(*value, path);
  const bool fits = !name.empty() && name.size() <= kLongestInterfaceName && name != "." && name != "..";
  // The cast to unsigned char matters where char is signed: a byte such as 0xC3 would be negative
  // there and fail the comparison with the space, although bytes above 0x7F are allowed.
  const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
    return static_cast<unsigned char>(c) > ' ' && c != '/' && c != 0x7F;
  });
  if (!fits || !plain)
    throw MachineFileError(path, std::string("not a network interface name: ")
                                     .append(quoted_value(name))
                                     .append(" (1 to 15 characters, no space and no \"/\", such as \"enp0s8\")"));
  return name;
}

AdapterConfig read_adapter(const Json& value, const std::string& path) {
  ObjectFields o(value, path);
  AdapterConfig a;
  // The family must be known before the EEPROM is read, because family B accepts only the 64-word
  // size.
  a.family = read_family(o);
  a.pci = read_pci(o.required("pci"), member_path(path, "pci"), true);
  a.eeprom = read_eeprom(o.required("eeprom"), member_path(path, "eeprom"), a.family);
  a.interface = read_interface(o);
  o.finish();
  return a;
}

Bios32HeaderConfig read_bios32_header(const Json& value, const std::string& path) {
  ObjectFields o(value, path);
  Bios32HeaderConfig h;
  const std::string address_path = member_path(path, "address");
  const uint64_t address = o.required_number("address", kMax32);
  if (address < BiosArea::kFirst || address > BiosArea::kLastHeader)
    throw MachineFileError(address_path, "a BIOS32 header lies between 0xE0000 and 0xFFFF0, not at " + hex_text(address, 5));
  h.address = static_cast<uint32_t>(address);
  h.checksum_ok = o.optional_bool("checksum_ok", true);
  o.finish();
  return h;
}

AccessCosts read_costs(const Json& value, const std::string& path) {
  ObjectFields o(value, path);
  // The defaults already in c serve as fallbacks, so a file may override a single cost: {"port":
  // 500} sets port_ns to 500 and leaves the other six alone.
  AccessCosts c;
  c.port_ns = o.optional_number("port", kMaxAccessCostNs, c.port_ns);
  c.memory_ns = o.optional_number("memory", kMaxAccessCostNs, c.memory_ns);
  c.spin_ns = o.optional_number("spin", kMaxAccessCostNs, c.spin_ns);
  c.ram_ns = o.optional_number("ram", kMaxAccessCostNs, c.ram_ns);
  c.simple_instruction_ns = o.optional_number("simple_instruction", kMaxAccessCostNs, c.simple_instruction_ns);
  c.system_instruction_ns = o.optional_number("system_instruction", kMaxAccessCostNs, c.system_instruction_ns);
  c.kbc_accept_ns = o.optional_number("kbc_accept", kMaxAccessCostNs, c.kbc_accept_ns);
  o.finish();
  return c;
}

// The PC's own devices at a port the EEPROM register would shadow.
const char* port_owner(uint64_t port) {
  // The text returned completes "lies on the ..." in check_machine's message; nullptr means that
  // none of the devices listed here has the port.
  if (port >= PitDevice::kChannel0Port && port <= PitDevice::kCommandPort) return "timer's ports 0x40-0x43";
  if (port == KeyboardController::kDataPort || port == KeyboardController::kStatusPort)
    return "keyboard controller's ports 0x60 and 0x64";
  if (port >= PciHostBridge::kAddressPort && port <= PciHostBridge::kDataPortLast)
    return "PCI configuration ports 0xCF8-0xCFF";
  return nullptr;
}

// The memory a 32-bit register at `address` would shadow.
const char* memory_owner(uint64_t address) {
  // The register's last byte counts as well as its first, so one that starts just below the BIOS
  // area and reaches into it is refused: four bytes at 0xDFFFE would end at 0xE0001.
  const uint64_t last = address + kFamilyBRegisterBytes - 1;
  if (address < SimPc::kLowMemorySize) return "conventional memory 0x00000-0x9FFFF";
  if (last >= BiosArea::kFirst && address < BiosArea::kFirst + BiosArea::kSize) return "BIOS area 0xE0000-0xFFFFF";
  return nullptr;
}

// Two functions at one PCI location, and two EEPROM registers at one
// address, cannot both be there; neither can a register port inside the
// mechanism-2 configuration window, which the host bridge owns.
void check_machine(const MachineConfig& m) {
  // Keeps the path of whoever claimed a location first, so that a clash can name both sides.
  std::map<std::tuple<int, int, int>, std::string> taken;
  auto claim = [&taken](const PciFunctionConfig& f, const std::string& path) {
    // emplace does not replace an existing entry but returns it, so at->second is the earlier
    // claimant.
    const auto [at, fresh] = taken.emplace(std::make_tuple(f.bus, f.device, f.function), path);
    if (!fresh) throw MachineFileError(path, location_text(f) + " is taken already by " + at->second);
  };
  // These claim before the adapters do, so a clash between the two lists is reported at the
  // adapter.
  for (size_t i = 0; i < m.functions.size(); ++i) claim(m.functions[i], element_path("pci_functions", i));
  for (size_t i = 0; i < m.adapters.size(); ++i) claim(m.adapters[i].pci, element_path("adapters", i) + ".pci");

  // The family is part of the key because family A's number is an I/O port and family B's a memory
  // address; equal numbers in different spaces do not clash.
  std::map<std::pair<AdapterFamily, uint64_t>, std::string> registers;
  for (size_t i = 0; i < m.adapters.size(); ++i) {
    const AdapterConfig& a = m.adapters[i];
    const bool family_a = a.family == AdapterFamily::A;
    // Every refusal in this loop is reported at the base address register that places the EEPROM
    // register, for example under adapters[1].pci.bars.
    const std::string bar_path = element_path(element_path("adapters", i) + ".pci.bars", register_bar(a.family));
    const uint64_t reg = register_address(a);
    // A base address register takes 32 bits in the file, so a port can come out too large: 0xFFFF
    // passes this check and 0x10000 does not.
    if (family_a && reg > kLastIoPort)
      throw MachineFileError(bar_path, "the EEPROM register port " + hex_text(reg, 4) + " lies beyond the 16-bit I/O space");
    if (!family_a && reg > kLastRegisterAddress)
      throw MachineFileError(bar_path, "the EEPROM register " + hex_text(reg, 8) + " lies beyond 4 GiB");
    // The mechanism matters here: under mechanism 1 the same port passes this check. That is why
    // it needs the whole MachineConfig and cannot be made while a single adapter is read.
    if (family_a && m.mechanism == PciMechanism::kTwo && reg >= PciHostBridge::kWindowFirst &&
        reg <= PciHostBridge::kWindowLast)
      throw MachineFileError(bar_path, "the EEPROM register port " + hex_text(reg, 4) +
                                           " lies in the mechanism-2 configuration window 0xC000-0xCFFF");
    if (const char* owner = family_a ? port_owner(reg) : memory_owner(reg))
      throw MachineFileError(bar_path,
                             "the EEPROM register " + hex_text(reg, family_a ? 4 : 8) + " lies on the " + std::string(owner));
    const auto [at, fresh] = registers.emplace(std::make_pair(a.family, reg), element_path("adapters", i));
    if (!fresh)
      throw MachineFileError(bar_path, "the EEPROM register " + hex_text(reg, family_a ? 4 : 8) + " is taken already by " +
                                           at->second);
  }
}

}  // namespace

MachineConfig machine_from_json_text(const std::string& text) {
  const Json root = parse_machine_json(text);

  // ObjectFields keeps a reference to the Json it is given, so root has to stay alive until
  // finish() has run.
  ObjectFields o(root, "");
  // Format and version come before any other field, so a foreign or newer file is refused for what
  // it is and not for some key that it has or lacks.
  const std::string format = o.required_string("format");
  if (format != kMachineFileFormat)
    throw MachineFileError("format", quoted_value(format) + " is not a machine file; expected \"" + kMachineFileFormat + "\"");
  const uint64_t version = o.required_number("version", kMax32);
  if (version != kMachineFileVersion)
    throw MachineFileError("version", "version " + std::to_string(version) + " is not known; this vornax-sim reads version " +
                                          std::to_string(kMachineFileVersion));

  MachineConfig m;
  if (const Json* headers = o.optional("bios32_headers")) {
    array_value(*headers, "bios32_headers");
    // Drops whatever headers a default MachineConfig brings, so an empty list means no headers at
    // all, while leaving the key out keeps the defaults.
    m.bios32_headers.clear();
    for (size_t i = 0; i < headers->size(); ++i)
      m.bios32_headers.push_back(read_bios32_header((*headers)[i], element_path("bios32_headers", i)));
  }
  const uint64_t mechanism = o.optional_number("pci_mechanism", kMax8, 1);
  if (mechanism != 1 && mechanism != 2)
    throw MachineFileError("pci_mechanism", "the PCI configuration mechanism is 1 or 2, not " + std::to_string(mechanism));
  m.mechanism = mechanism == 1 ? PciMechanism::kOne : PciMechanism::kTwo;
  m.kbc_stuck = o.optional_bool("keyboard_controller_stuck", false);
  m.a20_enabled_at_start = o.optional_bool("a20_enabled_at_start", false);
  m.pit_start_count = static_cast<uint16_t>(o.optional_number("timer_start_count", kMax16, 0));
  // An odd count is refused rather than rounded: 65534 is the largest value accepted, and 65535
  // fails.
  if (m.pit_start_count % 2 != 0)
    throw MachineFileError("timer_start_count", "the timer counts down by two: its count is always even");
  if (const Json* costs = o.optional("access_costs_ns")) m.costs = read_costs(*costs, "access_costs_ns");
  if (const Json* functions = o.optional("pci_functions")) {
    array_value(*functions, "pci_functions");
    // The false passed as is_adapter makes class_code required and bars optional, the opposite of
    // what an adapter's pci object gets.
    for (size_t i = 0; i < functions->size(); ++i)
      m.functions.push_back(read_pci((*functions)[i], element_path("pci_functions", i), false));
  }
  // The key has to be there, but its list may be empty, which gives a machine without adapters.
  const Json& adapters = array_value(o.required("adapters"), "adapters");
  for (size_t i = 0; i < adapters.size(); ++i)
    m.adapters.push_back(read_adapter(adapters[i], element_path("adapters", i)));
  o.finish();
  // Comes last because it compares functions, adapters and the mechanism with one another and
  // relies on each field having passed its own range check.
  check_machine(m);
  return m;
}

namespace {

// The file's text; a file that is no regular file, or larger than any
// machine, is refused before a byte of it is read.
std::string read_machine_text(const std::string& file_name) {
  // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the file type check below
  // then refuses it.
  const int fd = ::open(file_name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw MachineFileError("", std::string("cannot be read: ") + std::strerror(errno));
  struct stat st {};
  // Failures are collected here instead of thrown on the spot, so the one close after the loop
  // runs on each path; a non-empty problem also stops the reading.
  std::string problem;
  if (::fstat(fd, &st) != 0)
    problem = std::string("cannot be read: ") + std::strerror(errno);
  else if (!S_ISREG(st.st_mode))
    problem = "is " + file_kind_text(st.st_mode) + ", not a machine file";
  else if (static_cast<uint64_t>(st.st_size) > kMaxMachineFileBytes)
    problem = "is " + std::to_string(st.st_size) + " bytes, more than any machine file (at most 1 MiB; eight "
              "adapters take about 30 KiB)";
  std::string text;
  if (problem.empty()) text.reserve(static_cast<size_t>(st.st_size));
  char buffer[8192];
  // The size is tested again while reading, because the file may grow after fstat. Since the test
  // precedes each read, text can pass the limit by at most one buffer of 8192 bytes.
  for (ssize_t n = 0; problem.empty() && text.size() <= kMaxMachineFileBytes;) {
    n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    // An interrupted read is no failure: the loop goes round and reads again from the same
    // position.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) problem = std::string("cannot be read: ") + std::strerror(errno);
    if (n > 0) text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  if (!problem.empty()) throw MachineFileError("", problem);
  return text;
}

}  // namespace

LoadedMachine load_machine(const std::string& file_name) {
  std::string text = read_machine_text(file_name);
  // Braced initialisers are evaluated from left to right, so the text is parsed before it is moved
  // into the result. Swapping the two members would parse a moved-from string.
  LoadedMachine loaded{machine_from_json_text(text), std::move(text), {}};
  // Needs the exact bytes of the file, because a journal names its base by their length and hash.
  // It updates loaded.config in place when the journal continues this text, and throws when the
  // journal conflicts with it.
  loaded.journal = replay_journal(file_name, loaded.text, loaded.config);
  return loaded;
}

// Drops the text and the replay result; cycles replayed from a journal are already in the config.
MachineConfig load_machine_file(const std::string& file_name) { return load_machine(file_name).config; }

}  // namespace vornax::sim
