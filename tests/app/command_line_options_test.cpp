// The command-line parser on command lines it takes: every option's effect,
// operand consumption and the number conversions, as RunOptions shows them,
// and which arguments it upper-cases.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/parse_outcome.h"
#include "tests/support/case_name.h"

namespace vornax::test {
namespace {

// Every field, so that a case shows all it changed and nothing else.
std::string describe(const RunOptions& o) {
  std::ostringstream s;
  // std::hex stays in force for every integer that follows, so word 0x1F prints as 1f. The quotes
  // make empty texts and trailing spaces visible in a failure message.
  s << std::hex << "image_path='" << o.image_path << "' address_arg='" << o.address_arg
    << "' mac_given=" << o.mac_given << " selected=";
  // Slots print without separators, so slots 1 and 3 selected read as 10100000.
  for (uint16_t slot : o.selected) s << slot;
  s << " named=";
  // A uint8_t would be streamed as a raw character, hence the cast to int; the flags below need it
  // too.
  for (uint8_t slot : o.named) s << static_cast<int>(slot);
  s << " device=" << o.selected_device_id << " override=" << o.override_id
    << " word_offset=" << o.word_offset << " word_operand='" << o.word_option << " " << o.word_operand
    << "' word_value=" << o.word_value
    << " bit_mask=" << o.bit_mask << " flags:";
  // A new RunOptions flag must be added to this table, or the tests cannot notice the parser
  // setting it.
  const std::pair<const char*, uint8_t> flags[] = {
      {"image_and_address", o.image_and_address}, {"read_word", o.read_word},
      {"write_word", o.write_word},               {"clear_bits", o.clear_bits},
      {"set_bits", o.set_bits},                   {"dump", o.dump},
      {"boot_disable", o.boot_disable},           {"boot_enable", o.boot_enable},
      {"wol_disable", o.wol_disable},             {"wol_enable", o.wol_enable},
      {"address_only", o.address_only},           {"image_only", o.image_only},
      {"no_checksum", o.no_checksum}};
  for (const auto& [name, value] : flags) {
    // Only set flags are listed, but with their value, so a flag left at 2 would not pass for 1.
    if (value != 0) s << ' ' << name << '=' << static_cast<int>(value);
  }
  return s.str();
}

// ---------------------------------------------------------------------------
// Accepted command lines: what each leaves in RunOptions.

struct AcceptedCase {
  const char* name;
  std::vector<std::string> args;
  // States only the differences from a default RunOptions; a field the parser changes beyond these
  // makes the comparison fail.
  std::function<void(RunOptions&)> expect;  // applied to the defaults
  // Passed to the parser as the number of adapters found. It matters to "-ALL", which selects that
  // many slots.
  uint8_t adapter_count = 2;
  // Goes both to the parser and into the expected options, so a case need not set it in its
  // lambda.
  uint32_t override_id = 0;
};

class AcceptedCommandLine : public testing::TestWithParam<AcceptedCase> {};

// Parses the case's arguments, builds the expected options from the defaults plus the case's
// edits, and compares the two as text from describe(), so a mismatch prints both sides in full.
TEST_P(AcceptedCommandLine, FillsRunOptions) {
  const AcceptedCase& c = GetParam();
  const ParseOutcome outcome = parse(c.args, c.adapter_count, c.override_id);
  // The streamed message is evaluated only when the assertion fails, that is, when exit_code holds
  // a value, so dereferencing it here is valid.
  ASSERT_FALSE(outcome.exit_code) << joined(c.args) << " ended with " << *outcome.exit_code << ": "
                                  << outcome.output;
  RunOptions expected;
  expected.override_id = c.override_id;
  c.expect(expected);
  EXPECT_EQ(describe(outcome.options), describe(expected)) << joined(c.args);
}

// Lower case and 300 characters long, so both a cut and an unwanted upper-casing of the operand
// would show.
const std::string kLongName(300, 'n');

// The fields after the lambda are positional: adapter count, then override. A case that needs an
// override must therefore spell out the count first, as DeviceOfTheOverride does with 2.
INSTANTIATE_TEST_SUITE_P(
    Options, AcceptedCommandLine,
    testing::Values(
        // Slots: "-ALL" takes the found count; "-NIC=" adds one slot, found or not.
        AcceptedCase{"AllTakesTheFoundCount", {"-ALL"},
                     [](RunOptions& o) { o.selected = {1, 1, 1, 0, 0, 0, 0, 0}; }, 3},
        AcceptedCase{"AllInLowerCaseTakesEightFound", {"-all"},
                     [](RunOptions& o) { o.selected = {1, 1, 1, 1, 1, 1, 1, 1}; }, 8},
        AcceptedCase{"TwoNicsEachAddASlot", {"-NIC=1", "-nic=3"},
                     [](RunOptions& o) {
                       // "-NIC=" counts from 1 and the arrays from 0: 1 and 3 set indexes 0 and 2.
                       // Slot 3 is taken although only two adapters were found.
                       o.selected = {1, 0, 1, 0, 0, 0, 0, 0};
                       o.named = {1, 0, 1, 0, 0, 0, 0, 0};
                     }},
        AcceptedCase{"NicSkipsLeadingWhiteSpace", {"-NIC= \t8"}, [](RunOptions& o) { o.selected[7] = o.named[7] = 1; }},
        AcceptedCase{"NicTakesASignAndStopsAtANonDigit", {"-NIC=+2X"},
                     [](RunOptions& o) { o.selected[1] = o.named[1] = 1; }},
        // 65537 is 1 in signed 16 bits.
        AcceptedCase{"NicWrapsIn16Bits", {"-NIC=65537"}, [](RunOptions& o) { o.selected[0] = o.named[0] = 1; }},
        AcceptedCase{"NicAfterAllIsNamed", {"-ALL", "-NIC=2"},
                     [](RunOptions& o) {
                       // "-ALL" selects the two found slots without naming them. "-NIC=2" then
                       // adds nothing to the selection but marks index 1 as named.
                       o.selected = {1, 1, 0, 0, 0, 0, 0, 0};
                       o.named[1] = 1;
                     }},
        // Switch pairs: the later one wins.
        AcceptedCase{"BootDisableAfterEnable", {"-BE", "-BD"}, [](RunOptions& o) { o.boot_disable = 1; }},
        AcceptedCase{"BootEnableAfterDisable", {"-bootdisable", "-BootEnable"},
                     [](RunOptions& o) { o.boot_enable = 1; }},
        AcceptedCase{"WolDisableAfterEnable", {"-WOLE", "-WOLDISABLE"}, [](RunOptions& o) { o.wol_disable = 1; }},
        AcceptedCase{"WolEnableAfterDisable", {"-wold", "-wolenable"}, [](RunOptions& o) { o.wol_enable = 1; }},
        AcceptedCase{"NoChecksumAndDump", {"-NOCHKSUM", "-Dump"},
                     [](RunOptions& o) {
                       // These two switches are independent, and "-Dump" must not be mistaken for
                       // "-D", which would want a file name and set image_only.
                       o.no_checksum = 1;
                       o.dump = 1;
                     }},
        // "-DEVICE=": hexadecimal, with or without 0x, leading white space skipped.
        AcceptedCase{"DeviceHex", {"-DEVICE=2F21"}, [](RunOptions& o) { o.selected_device_id = 0x2F21; }},
        AcceptedCase{"DeviceInLowerCase", {"-device=2f22"}, [](RunOptions& o) { o.selected_device_id = 0x2F22; }},
        AcceptedCase{"DeviceWith0x", {"-DEVICE=0x2F12"}, [](RunOptions& o) { o.selected_device_id = 0x2F12; }},
        AcceptedCase{"DeviceWithWhiteSpaceAndZeros", {"-DEVICE= 00002F13"},
                     [](RunOptions& o) { o.selected_device_id = 0x2F13; }},
        // No digit: the default stays.
        AcceptedCase{"DeviceEmptyKeepsTheDefault", {"-DEVICE="}, [](RunOptions&) {}},
        AcceptedCase{"DeviceWithoutDigitsKeepsTheDefault", {"-DEVICE=XYZ"}, [](RunOptions&) {}},
        AcceptedCase{"DeviceOfTheOverride", {"-DEVICE=1234"}, [](RunOptions& o) { o.selected_device_id = 0x1234; }, 2,
                     0x12345A3C},  // the override's device half
        // Word commands: "%i" operands, wholly numbers; a later option replaces the
        // operands. The word number is not cut: it is checked against each
        // adapter's size once the adapters are known.
        AcceptedCase{"ReadWordHex", {"-RW", "0x1F"},
                     [](RunOptions& o) {
                       o.read_word = 1;
                       // The converted number and the operand's own text are kept side by side:
                       // 0x1F is 31 here, while word_operand keeps the spelling.
                       o.word_offset = 0x1F;
                       o.word_option = "-RW";
                       o.word_operand = "0x1F";
                     }},
        // Octal; white space after the number.
        AcceptedCase{"ReadWordOctalTheLaterReplaces", {"-RW", "010", "-rw", "011 "},
                     [](RunOptions& o) {
                       o.read_word = 1;
                       // The first operand, octal 010, would be 8; the second, octal 011, replaces
                       // it with 9. Read as decimal it would be 11.
                       o.word_offset = 9;
                       // Typed as "-rw" but stored in upper case, because the option itself is an
                       // examined argument; its operand keeps even the trailing space.
                       o.word_option = "-RW";
                       o.word_operand = "011 ";
                     }},
        AcceptedCase{"WriteWordPast16Bits", {"-WW", " \t65537", "0xBEEF"},
                     [](RunOptions& o) {
                       o.write_word = 1;
                       // 65537 is 0x10001. Cut to 16 bits it would become word 1, as happens to
                       // "-NIC=65537" above, and the command would work on the wrong word.
                       o.word_offset = 65537;
                       o.word_option = "-WW";
                       o.word_operand = " \t65537";
                       o.word_value = 0xBEEF;
                     }},
        // Past every part; refused once the adapters are known.
        AcceptedCase{"ReadWordBeyond32BitsSaturates", {"-RW", "99999999999"},
                     [](RunOptions& o) {
                       o.read_word = 1;
                       // Wrapping modulo 2^32 would turn 99999999999 into 1215752191, a different
                       // word number; the largest value stands for everything beyond the range.
                       o.word_offset = 0xFFFFFFFF;
                       o.word_option = "-RW";
                       o.word_operand = "99999999999";
                     }},
        AcceptedCase{"ClearBits", {"-CB", "0x0A", "0x0800"},
                     [](RunOptions& o) {
                       o.clear_bits = 1;
                       o.word_offset = 0x0A;
                       o.word_option = "-CB";
                       o.word_operand = "0x0A";
                       // The second operand of "-CB" and "-SB" goes to bit_mask, that of "-WW" to
                       // word_value; the field not used keeps its default.
                       o.bit_mask = 0x0800;
                     }},
        AcceptedCase{"SetBitsWithASign", {"-sb", "+10", "0xFFFF"},
                     [](RunOptions& o) {
                       o.set_bits = 1;
                       // No prefix means decimal, so "+10" names the same word as 0x0A in the case
                       // before. The sign is accepted and stays in the operand text.
                       o.word_offset = 10;
                       o.word_option = "-SB";
                       o.word_operand = "+10";
                       o.bit_mask = 0xFFFF;
                     }},
        AcceptedCase{"TheLastWordCommandsOperandsWin", {"-RW", "3", "-WW", "4", "7", "-SB", "-0", "2"},
                     [](RunOptions& o) {
                       // Each command's flag stays set, but there is only one word_offset, so all
                       // three now refer to the last word given.
                       o.read_word = o.write_word = o.set_bits = 1;
                       // "-0" is neither an option nor a negative number here: it converts to word
                       // 0, replacing 3 and 4.
                       o.word_offset = 0;
                       o.word_option = "-SB";
                       o.word_operand = "-0";
                       // The 7 from "-WW" survives the later "-SB", which stores its 2 in bit_mask
                       // instead.
                       o.word_value = 7;
                       o.bit_mask = 2;
                     }},
        // Image file and address file; the image name is upper-cased, the operand is not.
        AcceptedCase{"ImageAndAddressFile", {"image.eep", "Addr.txt"},
                     [](RunOptions& o) {
                       // A bare image name takes the next argument as its address file, and the
                       // pair sets this one flag, not image_only and address_only.
                       o.image_and_address = 1;
                       o.image_path = "IMAGE.EEP";
                       o.address_arg = "Addr.txt";
                     }},
        AcceptedCase{"ImageAndMac", {"img", "-mac=02a1b2c3d4e5"},
                     [](RunOptions& o) {
                       o.image_and_address = 1;
                       o.image_path = "IMG";
                       // The MAC is consumed here as the image's operand, so its digits keep their
                       // case; the "-mac=" prefix is dropped.
                       o.address_arg = "02a1b2c3d4e5";
                       o.mac_given = 1;
                     }},
        AcceptedCase{"MacOnly", {"-mac=02a1b2c3d4e5"},
                     [](RunOptions& o) {
                       // With no image before it, the same option stands alone: it sets
                       // address_only, and being an examined argument it is upper-cased, digits
                       // included.
                       o.address_only = 1;
                       o.address_arg = "02A1B2C3D4E5";
                       o.mac_given = 1;
                     }},
        // mac_given stays set when a file name replaces the MAC text.
        AcceptedCase{"FileReplacesTheMac", {"-MAC=02A1B2C3D4E5", "img", "addr"},
                     [](RunOptions& o) {
                       // The first flag comes from "-MAC=", the second from the file pair. Both
                       // share address_arg, so the later "addr" wins.
                       o.address_only = o.image_and_address = 1;
                       o.image_path = "IMG";
                       o.address_arg = "addr";
                       o.mac_given = 1;
                     }},
        AcceptedCase{"AddressFileAfterImageAndAddress", {"img", "addr1", "-A", "addr2"},
                     [](RunOptions& o) {
                       // "-A" adds its own flag and replaces addr1, but leaves the image path and
                       // the earlier flag alone.
                       o.image_and_address = o.address_only = 1;
                       o.image_path = "IMG";
                       o.address_arg = "addr2";
                     }},
        AcceptedCase{"AddressAndDataOptions", {"-address", "File.Txt", "-DATA", "Image.Eep"},
                     [](RunOptions& o) {
                       o.address_only = o.image_only = 1;
                       o.address_arg = "File.Txt";
                       // A name given after "-DATA" is an operand and keeps its case, unlike a
                       // bare image name, which is upper-cased as an examined argument.
                       o.image_path = "Image.Eep";
                     }},
        // An absolute path ("/" and a further "/") names a file wherever a file is named.
        AcceptedCase{"AbsolutePaths", {"/srv/line/image.txt", "/mnt/pool/eelog.dat"},
                     [](RunOptions& o) {
                       o.image_and_address = 1;
                       // The second "/" is what tells a path from a refused argument such as
                       // "/ALL". As a bare image name it is upper-cased whole, directories
                       // included.
                       o.image_path = "/SRV/LINE/IMAGE.TXT";
                       o.address_arg = "/mnt/pool/eelog.dat";
                     }},
        AcceptedCase{"AbsolutePathsAsOperands", {"-a", "/mnt/pool/eelog.dat", "-D", "//image"},
                     [](RunOptions& o) {
                       o.address_only = o.image_only = 1;
                       o.address_arg = "/mnt/pool/eelog.dat";
                       // The further "/" may follow at once: "//image" already counts as a path.
                       o.image_path = "//image";
                     }},
        AcceptedCase{"LongImageNameKeptWhole", {"-d", kLongName},  // kept whole, however long
                     [](RunOptions& o) {
                       o.image_only = 1;
                       o.image_path = kLongName;
                     }},
        // The override is echoed, never taken here.
        AcceptedCase{"OverrideAfterTheFirstArgumentOnlyEchoed", {"-NIC=1", "-OVERRIDE=2F155A3C"},
                     [](RunOptions& o) { o.selected[0] = o.named[0] = 1; }}),
    test::CaseName{});

// One line mixes options, a bare image name and every kind of operand, to show which arguments the
// parser rewrites. The byte 0xE9 must come through unchanged, as only A to Z are produced from a
// to z.
TEST(CommandLine, UpperCasesExaminedArgumentsOnlyAndOnlyLettersAToZ) {
  const ParseOutcome outcome =
      parse({"-nic=1", "img\xe9_a.eep", "Addr.Txt", "-rw", "0x1f", "-ww", "0x0a", "0xbeef", "-a", "Other.Txt"});
  ASSERT_FALSE(outcome.exit_code) << outcome.output;
  // "Addr.Txt" is untouched because the image name before it consumed it, and "Other.Txt" because
  // "-a" did; the numbers belong to "-rw" and "-ww".
  EXPECT_EQ(outcome.args_after,
            (std::vector<std::string>{"-NIC=1", "IMG\xe9_A.EEP", "Addr.Txt", "-RW", "0x1f", "-WW", "0x0a",
                                      "0xbeef", "-A", "Other.Txt"}));
  EXPECT_EQ(outcome.options.image_path, "IMG\xe9_A.EEP");
}

}  // namespace
}  // namespace vornax::test
