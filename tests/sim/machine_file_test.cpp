// The machine file: a machine survives the trip to JSON and back, a short
// hand-written file takes the documented defaults, and each mistake a user
// makes is refused with the field's path and the problem.
#include <gtest/gtest.h>

#include <functional>

#include "app/run_sequence.h"
#include "sim/default_machine.h"
#include "programs/vornax-sim/machine_file/machine_file.h"
#include "tests/support/test_machine.h"
#include "tests/support/case_name.h"
#include "tests/support/scratch_dir.h"

namespace vornax::sim {
namespace {

using test::TestMachine;

// Compares two PCI functions field by field. EXPECT rather than ASSERT lets one run report every
// field that differs, and `where` is added to those failure messages so the same helper can serve
// plain functions and adapters.
void expect_same_pci(const PciFunctionConfig& a, const PciFunctionConfig& b, const std::string& where) {
  SCOPED_TRACE(where);
  EXPECT_EQ(a.bus, b.bus);
  EXPECT_EQ(a.device, b.device);
  EXPECT_EQ(a.function, b.function);
  EXPECT_EQ(a.vendor_id, b.vendor_id);
  EXPECT_EQ(a.device_id, b.device_id);
  EXPECT_EQ(a.class_code, b.class_code);
  EXPECT_EQ(a.revision, b.revision);
  EXPECT_EQ(a.header_type, b.header_type);
  EXPECT_EQ(a.command, b.command);
  EXPECT_EQ(a.status, b.status);
  EXPECT_EQ(a.bars, b.bars);
  EXPECT_EQ(a.secondary_bus, b.secondary_bus);
  EXPECT_EQ(a.subordinate_bus, b.subordinate_bus);
}

// Field-by-field comparison, written out by hand: a field added to MachineConfig is checked by the
// round trip only once it has a line here and a changed value in everything_changed().
void expect_same_machine(const MachineConfig& a, const MachineConfig& b) {
  // The list sizes are asserted before the loops index both machines with one counter. A failed
  // ASSERT returns from this helper only, so the calling test goes on to its next statement.
  ASSERT_EQ(a.bios32_headers.size(), b.bios32_headers.size());
  for (size_t i = 0; i < a.bios32_headers.size(); ++i) {
    EXPECT_EQ(a.bios32_headers[i].address, b.bios32_headers[i].address);
    EXPECT_EQ(a.bios32_headers[i].checksum_ok, b.bios32_headers[i].checksum_ok);
  }
  EXPECT_EQ(a.mechanism, b.mechanism);
  EXPECT_EQ(a.kbc_stuck, b.kbc_stuck);
  EXPECT_EQ(a.a20_enabled_at_start, b.a20_enabled_at_start);
  EXPECT_EQ(a.pit_start_count, b.pit_start_count);
  EXPECT_EQ(a.costs.port_ns, b.costs.port_ns);
  EXPECT_EQ(a.costs.memory_ns, b.costs.memory_ns);
  EXPECT_EQ(a.costs.spin_ns, b.costs.spin_ns);
  EXPECT_EQ(a.costs.ram_ns, b.costs.ram_ns);
  EXPECT_EQ(a.costs.simple_instruction_ns, b.costs.simple_instruction_ns);
  EXPECT_EQ(a.costs.system_instruction_ns, b.costs.system_instruction_ns);
  EXPECT_EQ(a.costs.kbc_accept_ns, b.costs.kbc_accept_ns);
  ASSERT_EQ(a.functions.size(), b.functions.size());
  for (size_t i = 0; i < a.functions.size(); ++i)
    expect_same_pci(a.functions[i], b.functions[i], "pci_functions[" + std::to_string(i) + "]");
  ASSERT_EQ(a.adapters.size(), b.adapters.size());
  for (size_t i = 0; i < a.adapters.size(); ++i) {
    const AdapterConfig& x = a.adapters[i];
    const AdapterConfig& y = b.adapters[i];
    // Lives until the end of this loop pass, so a mismatch inside expect_same_pci below is
    // reported with both traces, "adapters[i]" and "pci".
    SCOPED_TRACE("adapters[" + std::to_string(i) + "]");
    EXPECT_EQ(x.family, y.family);
    EXPECT_EQ(x.interface, y.interface);
    expect_same_pci(x.pci, y.pci, "pci");
    EXPECT_EQ(x.eeprom.address_bits, y.eeprom.address_bits);
    EXPECT_EQ(x.eeprom.words, y.eeprom.words);
    EXPECT_EQ(x.eeprom.program_time_ns, y.eeprom.program_time_ns);
    EXPECT_EQ(x.eeprom.faults.bits_never_program, y.eeprom.faults.bits_never_program);
    EXPECT_EQ(x.eeprom.faults.never_ready, y.eeprom.faults.never_ready);
    EXPECT_EQ(x.eeprom.faults.absent, y.eeprom.faults.absent);
    EXPECT_EQ(x.eeprom.faults.data_out_stuck_low, y.eeprom.faults.data_out_stuck_low);
    EXPECT_EQ(x.eeprom.faults.ignores_ewen, y.eeprom.faults.ignores_ewen);
  }
}

// Every field away from its default, so a field the writer or the reader
// forgets shows up.
MachineConfig everything_changed() {
  // Starting from the default machine gives the indexes used below something to refer to, and
  // keeps the result a machine that the reader's own checks accept.
  MachineConfig m = default_machine();
  // Two headers with different checksum flags, so a reader that kept one header or applied one
  // flag to both would be caught. 0xFFFF0 is the highest address the reader takes.
  m.bios32_headers = {{0xE0010, false}, {0xFFFF0, true}};
  // Mechanism 2 reserves ports 0xC000-0xCFFF, so the I/O base address given to the adapter below
  // has to stay out of that window.
  m.mechanism = PciMechanism::kTwo;
  m.kbc_stuck = true;
  m.a20_enabled_at_start = true;
  // Has to be even: the reader refuses an odd timer count.
  m.pit_start_count = 0x1234;
  // Seven different values, so two costs swapped between writer and reader do not compare equal.
  m.costs = {11, 22, 33, 44, 55, 66, 77};
  m.functions[1].revision = 0x7F;
  // The full 16 bits are set, which shows a value cut short on the way.
  m.functions[1].status = 0xFFFF;
  m.functions[1].header_type = 0x80;
  // This function is the bridge of the default machine, and the reader refuses a secondary bus on
  // anything else. The two bus numbers differ so that a swap is seen.
  m.functions[2].secondary_bus = 2;
  m.functions[2].subordinate_bus = 5;
  AdapterConfig& a = m.adapters[1];
  // Only the function number moves, to 7; bus and device stay, and no two entries may share a
  // location.
  a.pci.function = 7;
  a.pci.command = 0x0147;
  a.pci.class_code = 0xFFFFFF;
  // Six different values pin the order of the list. Entry 1 is an I/O base with its low bit set:
  // 0xD001 puts the EEPROM register at port 0xD00E, just above the mechanism-2 window. The last
  // entry needs all 32 bits.
  a.pci.bars = {1, 0x0000D001, 3, 4, 5, 0xFFFFFFFF};
  // The comparison is on the list as given, so these three words must come back as three, not
  // padded to the size of the part.
  a.eeprom.words = {0x0000, 0xFFFF, 0x8000};  // shorter than the part: the rest reads erased
  // Ten billion does not fit in 32 bits (the limit is 4,294,967,295), so a narrower integer
  // anywhere on the way would change it.
  a.eeprom.program_time_ns = 10'000'000'000;
  a.eeprom.faults = {true, true, true, true, true};
  a.interface = "enp0s8";
  return m;
}

// Two checks that cover for each other. Comparing fields finds a value the writer leaves out,
// which would be absent from both texts; comparing texts finds a difference in anything written
// that expect_same_machine does not look at.
TEST(MachineFile, MachinesSurviveTheTripToJsonAndBack) {
  for (const MachineConfig& m : {default_machine(), everything_changed()}) {
    const std::string text = machine_to_json_text(m);
    expect_same_machine(machine_from_json_text(text), m);
    // Load and save again must give the same bytes, so rewriting an unchanged machine file leaves
    // its text alone.
    EXPECT_EQ(machine_to_json_text(machine_from_json_text(text)), text);
  }
}

// Pins the layout of the text and not only its values, by searching for fragments with their exact
// spaces and line breaks.
TEST(MachineFile, WritesIdsAndWordsAsHexEightWordsToALine) {
  const std::string text = machine_to_json_text(default_machine());
  EXPECT_NE(text.find("\"format\": \"vornax-machine\",\n  \"version\": 1,"), std::string::npos);
  EXPECT_NE(text.find("\"vendor_id\": \"0x5A3C\""), std::string::npos);
  // Class codes get six digits with the leading zero kept, while ids and EEPROM words get four.
  EXPECT_NE(text.find("\"class_code\": \"0x060400\""), std::string::npos);
  // The ninth word, 0x7310, must open a second line: the break comes after eight words, followed
  // by ten spaces of indentation.
  EXPECT_NE(text.find("\"words\": [\n          \"0x5A02\", \"0x003C\", \"0x0100\", \"0x0103\", \"0x0000\", \"0x0000\", "
                      "\"0x0000\", \"0x0000\",\n          \"0x7310\""),
            std::string::npos)
      << text;
}

TEST(MachineFile, AShortHandWrittenFileTakesTheDocumentedDefaults) {
  // Mixes the accepted spellings on purpose: decimal 12049 is 0x2F11 and 23042 is 0x5A02, next to
  // hex strings with lower-case digits. Everything left out, from bios32_headers to the faults,
  // has to come from defaults.
  const MachineConfig m = machine_from_json_text(R"({
    "format": "vornax-machine", "version": 1,
    "adapters": [
      {"family": "A",
       "pci": {"bus": 0, "device": 3, "function": 0, "vendor_id": "0x5A3C", "device_id": 12049,
               "bars": [0, "0xe001"]},
       "eeprom": {"address_bits": 8, "words": [23042, "0x003c"]}}
    ]})");
  // A default-constructed config supplies the expected header address, so that check follows the
  // struct if its default changes. The mechanism and the class code are pinned as literals
  // instead.
  const MachineConfig defaults;
  ASSERT_EQ(m.bios32_headers.size(), 1u);
  EXPECT_EQ(m.bios32_headers[0].address, defaults.bios32_headers[0].address);
  EXPECT_TRUE(m.bios32_headers[0].checksum_ok);
  EXPECT_EQ(m.mechanism, PciMechanism::kOne);
  EXPECT_EQ(m.costs.port_ns, AccessCosts{}.port_ns);
  // An absent pci_functions list means no functions, unlike absent bios32_headers, which gives one
  // good header.
  EXPECT_TRUE(m.functions.empty());
  ASSERT_EQ(m.adapters.size(), 1u);
  const AdapterConfig& a = m.adapters[0];
  EXPECT_EQ(a.pci.device_id, 0x2F11);
  EXPECT_EQ(a.pci.class_code, 0x020000u);  // an Ethernet controller unless told otherwise
  EXPECT_EQ(a.pci.bars[1], 0xE001u);
  // The file lists two base addresses; the remaining entries are zero.
  EXPECT_EQ(a.pci.bars[2], 0u);
  // The file gives address_bits in place of size: 8 bits address 256 words.
  EXPECT_EQ(a.eeprom.address_bits, 8);
  // The two listed words stay two; loading does not fill the list up to 256.
  EXPECT_EQ(a.eeprom.words, (std::vector<uint16_t>{0x5A02, 0x003C}));
  EXPECT_EQ(a.eeprom.program_time_ns, EepromConfig{}.program_time_ns);
  EXPECT_FALSE(a.eeprom.faults.absent);
}

// One way to spoil a valid machine file, with the complete error text expected for it.
struct WrongFile {
  const char* what;
  // Edits the parsed JSON in place. Assigning through [] to a key that is not there adds it, which
  // is how the unknown-key cases are made.
  std::function<void(Json&)> change;
  // Compared in full: the field's path, a colon, then the problem. The case that replaces the
  // whole document has no path, so its message starts with the problem.
  const char* message;
};

TEST(MachineFile, RefusesEachMistakeNamingTheFieldAndTheProblem) {
  // The cases lean on the layout of default_machine(): adapter 0 sits at device 3 with its
  // register at port 0xE00E, adapter 1 lists a full 64 words, adapter 2 is family B, and
  // pci_functions[2] is the bridge. Changing that machine can change which message a case gets.
  const std::vector<WrongFile> cases = {
      {"missing top-level field", [](Json& j) { j.erase("format"); }, "format: missing"},
      {"missing nested field", [](Json& j) { j["adapters"][0]["pci"].erase("vendor_id"); },
       "adapters[0].pci.vendor_id: missing"},
      {"missing EEPROM size", [](Json& j) { j["adapters"][1]["eeprom"].erase("size"); },
       "adapters[1].eeprom.size: missing"},
      {"wrong type for a number", [](Json& j) { j["pci_mechanism"] = true; },
       "pci_mechanism: expected a number or a hex string such as \"0x5A3C\", got true/false"},
      {"wrong type for a list", [](Json& j) { j["adapters"] = Json::object(); },
       "adapters: expected an array, got an object"},
      {"wrong type for a flag", [](Json& j) { j["keyboard_controller_stuck"] = "no"; },
       "keyboard_controller_stuck: expected true or false, got a string"},
      {"wrong type for an object", [](Json& j) { j["adapters"][2]["eeprom"] = 64; },
       "adapters[2].eeprom: expected an object {...}, got a whole number"},
      {"fraction", [](Json& j) { j["adapters"][0]["pci"]["device"] = 3.5; },
       "adapters[0].pci.device: expected a number or a hex string such as \"0x5A3C\", got a fraction"},
      {"device number out of range", [](Json& j) { j["adapters"][1]["pci"]["device"] = 32; },
       "adapters[1].pci.device: out of range: 32 is above the largest value, 31"},
      {"negative number", [](Json& j) { j["pci_functions"][0]["bus"] = -1; },
       "pci_functions[0].bus: out of range: -1 is negative"},
      {"word out of range", [](Json& j) { j["adapters"][2]["eeprom"]["words"][5] = "0x10000"; },
       "adapters[2].eeprom.words[5]: out of range: 0x10000 is above the largest value, 0xFFFF"},
      {"bad hex digit", [](Json& j) { j["adapters"][2]["eeprom"]["words"][5] = "0x12G4"; },
       "adapters[2].eeprom.words[5]: bad hex number \"0x12G4\": write 0x and 1 to 8 hex digits, e.g. \"0x5A3C\""},
      {"hex without 0x", [](Json& j) { j["adapters"][0]["pci"]["device_id"] = "2F11"; },
       "adapters[0].pci.device_id: bad hex number \"2F11\": write 0x and 1 to 8 hex digits, e.g. \"0x5A3C\""},
      {"bare 0x", [](Json& j) { j["adapters"][0]["pci"]["bars"][1] = "0x"; },
       "adapters[0].pci.bars[1]: bad hex number \"0x\": write 0x and 1 to 8 hex digits, e.g. \"0x5A3C\""},
      {"duplicate PCI location among adapters", [](Json& j) { j["adapters"][1]["pci"]["device"] = 3; },
       "adapters[1].pci: bus 0 device 3 function 0 is taken already by adapters[0].pci"},
      {"adapter on a plain function's location", [](Json& j) { j["adapters"][0]["pci"]["device"] = 4; },
       "adapters[0].pci: bus 0 device 4 function 0 is taken already by pci_functions[1]"},
      {"EEPROM size not 64 or 256", [](Json& j) { j["adapters"][0]["eeprom"]["size"] = 128; },
       "adapters[0].eeprom.size: an EEPROM has 64 or 256 words, not 128"},
      {"address bits not 6 or 8", [](Json& j) {
         // The size goes first, because a file may give size or address_bits but not both; left
         // in, it would break a second rule.
         j["adapters"][0]["eeprom"].erase("size");
         j["adapters"][0]["eeprom"]["address_bits"] = 7;
       },
       "adapters[0].eeprom.address_bits: must be 6 (64 words) or 8 (256 words), not 7"},
      {"size and address bits both", [](Json& j) { j["adapters"][1]["eeprom"]["address_bits"] = 6; },
       "adapters[1].eeprom.address_bits: give either size or address_bits, not both"},
      {"family B with a 256-word part", [](Json& j) { j["adapters"][2]["eeprom"]["size"] = 256; },
       "adapters[2].eeprom.size: family B reads its EEPROM as 64 words; a 256-word part does not fit"},
      {"contents longer than the part", [](Json& j) { j["adapters"][1]["eeprom"]["words"].push_back("0x0000"); },
       "adapters[1].eeprom.words: 65 words do not fit a 64-word EEPROM"},
      {"interface with a slash", [](Json& j) { j["adapters"][0]["interface"] = "eth/0"; },
       "adapters[0].interface: not a network interface name: \"eth/0\" (1 to 15 characters, no space and no \"/\", "
       "such as \"enp0s8\")"},
      {"interface too long", [](Json& j) { j["adapters"][0]["interface"] = "enp0s8abcdefghij"; },
       "adapters[0].interface: not a network interface name: \"enp0s8abcdefghij\" (1 to 15 characters, no space "
       "and no \"/\", such as \"enp0s8\")"},
      {"interface not a string", [](Json& j) { j["adapters"][0]["interface"] = 8; },
       "adapters[0].interface: expected a string, got a whole number"},
      {"unknown family", [](Json& j) { j["adapters"][2]["family"] = "C"; },
       "adapters[2].family: unknown family \"C\": \"A\" (EEPROM register on an I/O port) or \"B\" (in memory)"},
      {"unknown key (typo)", [](Json& j) { j["adapters"][0]["eeprom"]["wrods"] = Json::array(); },
       "adapters[0].eeprom.wrods: unknown key"},
      {"unknown top-level key", [](Json& j) { j["mechanism"] = 1; }, "mechanism: unknown key"},
      {"unknown fault", [](Json& j) { j["adapters"][0]["eeprom"]["faults"]["stuck"] = true; },
       "adapters[0].eeprom.faults.stuck: unknown key"},
      {"bus number on a plain function", [](Json& j) { j["pci_functions"][0]["secondary_bus"] = 1; },
       "pci_functions[0].secondary_bus: only a PCI-to-PCI bridge (header type 0x01) has one"},
      {"bridge without its bus", [](Json& j) { j["pci_functions"][2].erase("secondary_bus"); },
       "pci_functions[2].secondary_bus: missing"},
      {"seven base address registers", [](Json& j) { j["pci_functions"][1]["bars"].push_back(0); },
       "pci_functions[1].bars: 7 entries: a function has at most 6 base address registers"},
      {"vendor of an empty slot", [](Json& j) { j["pci_functions"][1]["vendor_id"] = "0xFFFF"; },
       "pci_functions[1].vendor_id: 0xFFFF is what an empty slot answers, not a vendor"},
      {"two EEPROM registers at one port", [](Json& j) { j["adapters"][1]["pci"]["bars"][1] = "0xE001"; },
       "adapters[1].pci.bars[1]: the EEPROM register 0xE00E is taken already by adapters[0]"},
      {"register in the mechanism-2 window", [](Json& j) {
         // The window matters only under mechanism 2, so this case changes two fields. The
         // register port follows from the base address: 0xC001 without its I/O bit is 0xC000, plus
         // 0x0E is 0xC00E.
         j["pci_mechanism"] = 2;
         j["adapters"][0]["pci"]["bars"][1] = "0xC001";
       },
       "adapters[0].pci.bars[1]: the EEPROM register port 0xC00E lies in the mechanism-2 configuration window "
       "0xC000-0xCFFF"},
      {"register on the PC's own ports", [](Json& j) { j["adapters"][0]["pci"]["bars"][1] = "0x0CF1"; },
       "adapters[0].pci.bars[1]: the EEPROM register 0x0CFE lies on the PCI configuration ports 0xCF8-0xCFF"},
      {"register on main memory", [](Json& j) { j["adapters"][2]["pci"]["bars"][0] = "0x00010000"; },
       "adapters[2].pci.bars[0]: the EEPROM register 0x00010010 lies on the conventional memory 0x00000-0x9FFFF"},
      {"BIOS32 header outside the BIOS area", [](Json& j) { j["bios32_headers"][0]["address"] = "0xD0000"; },
       "bios32_headers[0].address: a BIOS32 header lies between 0xE0000 and 0xFFFF0, not at 0xD0000"},
      {"odd timer count", [](Json& j) { j["timer_start_count"] = 3; },
       "timer_start_count: the timer counts down by two: its count is always even"},
      {"another format", [](Json& j) { j["format"] = "pc-config"; },
       "format: \"pc-config\" is not a machine file; expected \"vornax-machine\""},
      {"later version", [](Json& j) { j["version"] = 2; },
       "version: version 2 is not known; this vornax-sim reads version 1"},
      {"not an object at all", [](Json& j) { j = Json::array(); }, "expected an object {...}, got an array"},
  };
  // Generated from the default machine, so each case starts from a file that loads and the refusal
  // can be put down to its one change.
  const Json pristine = Json::parse(machine_to_json_text(default_machine()));
  for (const WrongFile& c : cases) {
    // A fresh copy per case keeps one mistake from leaking into the next.
    Json j = pristine;
    c.change(j);
    try {
      // Turned back into text so that the case takes the same way in as a file from disk.
      machine_from_json_text(j.dump());
      // Reached only when nothing was thrown. It records the failure and the loop goes on; an
      // exception of another type is not caught here and fails the whole test.
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const MachineFileError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.what;
    }
  }
}

TEST(MachineFile, TextThatIsNotJsonIsRefusedWithItsPlace) {
  try {
    // The doubled comma is on the third line of this text, which is the line number expected in
    // the message.
    machine_from_json_text("{\n  \"format\": \"vornax-machine\",\n  \"version\": 1,,\n}");
    ADD_FAILURE() << "accepted";
  } catch (const MachineFileError& e) {
    // The text never became a document, so there is no field to name.
    EXPECT_EQ(e.path(), "");
    // rfind with position 0 asks whether the message starts with this prefix. The column and the
    // library's wording after it are left open.
    EXPECT_EQ(std::string(e.what()).rfind("not valid JSON: parse error at line 3, column", 0), 0u) << e.what();
  }
}

// The JSON library reports a number too large for a double as out of range,
// not as a parse error; it is refused all the same, never let out as the
// library's own exception.
TEST(MachineFile, NumberBeyondADoubleIsRefusedAsNotJson) {
  try {
    // A double ends near 1.8e308, so 1e400 is well-formed JSON that still cannot be stored.
    machine_from_json_text(R"({"format": "vornax-machine", "version": 1e400, "adapters": []})");
    ADD_FAILURE() << "accepted";
  } catch (const MachineFileError& e) {
    EXPECT_EQ(e.path(), "");
    EXPECT_EQ(std::string(e.what()).rfind("not valid JSON: number overflow parsing '1e400'", 0), 0u) << e.what();
  }
}

// A value of any length is quoted by its first 32 bytes (and its length), so
// a long string in the file gives a short message; the JSON library's own
// messages keep only the start of the token they stopped at.
struct LongValue {
  const char* name;
  std::string text;  // the machine file
  std::string message;
};

// Found by GoogleTest through the argument's namespace. Without it a failing case would print the
// raw bytes of the struct instead of its name.
void PrintTo(const LongValue& c, std::ostream* out) { *out << c.name; }

const std::string kLong(100'000, 'x');
// 32 characters and the dots. Cases whose quoted text begins with something else take fewer: "0x"
// leaves room for 30, an opening quote for 31.
const std::string kShown = "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...";
// A valid beginning that ends after a comma, ready for the next key. Its length counts: these 43
// bytes, 22 more up to the opening quote of "x" and the 100,000 characters put the missing closing
// quote at column 100066.
const std::string kHead = R"({"format": "vornax-machine", "version": 1, )";

class LongValueInTheFile : public ::testing::TestWithParam<LongValue> {};

TEST_P(LongValueInTheFile, IsQuotedByItsStart) {
  try {
    machine_from_json_text(GetParam().text);
    ADD_FAILURE() << "accepted";
  } catch (const MachineFileError& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().message);
  }
}

// The byte count belongs to quoted values, not to keys: a long key is only cut. The hex case
// counts its "0x", hence 100002. The family case has no pci or eeprom, so it also shows that the
// family is judged before those are missed. Control characters in a key are printed as \x01 and
// \x09, keeping the message on one line.
INSTANTIATE_TEST_SUITE_P(
    Values, LongValueInTheFile,
    ::testing::Values(
        LongValue{"Format", R"({"format": ")" + kLong + R"(", "version": 1, "adapters": []})",
                  "format: \"" + kShown + "\" (100000 bytes) is not a machine file; expected \"vornax-machine\""},
        LongValue{"Family", kHead + R"("adapters": [{"family": ")" + kLong + "\"}]}",
                  "adapters[0].family: unknown family \"" + kShown +
                      "\" (100000 bytes): \"A\" (EEPROM register on an I/O port) or \"B\" (in memory)"},
        LongValue{"HexNumber", R"({"format": "vornax-machine", "version": "0x)" + kLong + R"(", "adapters": []})",
                  "version: bad hex number \"0x" + kShown.substr(0, 30) +
                      "...\" (100002 bytes): write 0x and 1 to 8 hex digits, e.g. \"0x5A3C\""},
        LongValue{"Key", kHead + R"("adapters": [], ")" + kLong + "\": 1}", kShown + ": unknown key"},
        LongValue{"ControlCharacters", kHead + R"("adapters": [], "a\u0001\tb": 1})", "a\\x01\\x09b: unknown key"},
        LongValue{"StringWithoutItsEnd", kHead + R"("adapters": [], "x": ")" + kLong,
                  "not valid JSON: parse error at line 1, column 100066: syntax error while parsing value - invalid "
                  "string: missing closing quote; last read: '\"" + kShown.substr(0, 31) + "...'"},
        LongValue{"NumberBeyondADouble", kHead + R"("adapters": [], "x": 1)" + std::string(400, '0') + "}",
                  "not valid JSON: number overflow parsing '1" + std::string(31, '0') + "...'"}),
    test::CaseName{});

// The text between the fence line that opens with `fence` and the next fence.
std::string fenced_block(const std::string& text, const std::string& after, const std::string& fence) {
  // Searches from `after` onwards, so earlier blocks are passed over; both strings must be in the
  // text. The newline keeps a bare fence from matching one that carries a language tag.
  const size_t from = text.find(fence + "\n", text.find(after));
  const size_t start = from + fence.size() + 1;
  // Ends right before the closing fence, so the result keeps its last line break.
  return text.substr(start, text.find("```", start) - start);
}

// Ties the documentation to the program: the example is loaded as printed there, and the listing
// printed there must come out of a real run.
TEST(MachineFile, TheDocumentedExampleLoadsAndListsAsDocumented) {
  const std::string doc = test::read_file(std::string(VORNAX_SOURCE_DIR) + "/docs/machine-file.md");
  const std::string json = fenced_block(doc, "## A complete example", "```json");
  const std::string listing = fenced_block(doc, "The utility lists this machine as:", "```");
  ASSERT_FALSE(json.empty());
  // An empty string is found in any output, so without this the last check could pass with nothing
  // compared.
  ASSERT_FALSE(listing.empty());

  TestMachine t(machine_from_json_text(json));
  // A writable array, because argv holds non-const pointers. With no arguments after the program
  // name, the run takes its default action.
  char program[] = "vornax";
  char* argv[] = {program, nullptr};
  EXPECT_EQ(run_program(t.platform(), 1, argv), 0);
  // The listing must appear in one piece with its line breaks, but other console output may come
  // before and after it.
  EXPECT_NE(t.console.output.find(listing), std::string::npos) << t.console.output << "\nwanted:\n" << listing;
}

}  // namespace
}  // namespace vornax::sim
