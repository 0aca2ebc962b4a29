// The command-line parser: every option's effect, operand consumption, the
// number conversions, every error line with its exit code, and the override
// pre-scan of the first argument.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/help_text.h"
#include "app/program_exit.h"
#include "tests/support/test_console.h"

namespace vornax {
namespace {

// argv as the start-up hands it over: writable strings, program name first.
class ArgumentVector {
 public:
  // Gives each argument its own buffer, because the parser upper-cases the arguments it examines
  // in place and string literals could not take that. The pointers are collected in a second pass,
  // once every buffer exists.
  explicit ArgumentVector(const std::vector<std::string>& args) {
    // The program name fills slot 0, so the arguments under test start at index 1, which is where
    // args_after() begins reading.
    storage_.push_back(std::vector<char>{'v', 'o', 'r', 'n', 'a', 'x', '\0'});
    for (const std::string& arg : args) {
      std::vector<char> chars(arg.begin(), arg.end());
      // The terminator also means an empty argument has a one-byte buffer, so its pointer is a
      // valid empty string.
      chars.push_back('\0');
      storage_.push_back(std::move(chars));
    }
    for (auto& chars : storage_) pointers_.push_back(chars.data());
    // argv[argc] is null, as for main(). argc() counts storage_, not pointers_, so this extra
    // entry is not counted as an argument.
    pointers_.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(storage_.size()); }
  char** argv() { return pointers_.data(); }
  // Reads the arguments back out of the writable buffers, so the result shows what the parser
  // changed in place and not what the test passed in.
  std::vector<std::string> args_after() const {
    std::vector<std::string> args;
    for (size_t i = 1; i < storage_.size(); ++i) args.emplace_back(storage_[i].data());
    return args;
  }

 private:
  // Owns the characters that pointers_ refers to. The buffers must not be resized or replaced
  // after the constructor, or argv() would hold dangling pointers.
  std::vector<std::vector<char>> storage_;
  std::vector<char*> pointers_;
};

// Copies of everything a case checks, taken before the console and the argument buffers go away at
// the end of parse().
struct ParseOutcome {
  std::optional<int> exit_code;  // set when the parser ended the run
  std::string output;
  std::string notes;
  RunOptions options;
  std::vector<std::string> args_after;
};

// Runs the parser once on a fresh console and fresh options. A parser that ends the run throws
// ProgramExit, which becomes exit_code; an empty exit_code means it returned normally. The
// defaults stand for two adapters found and no override.
ParseOutcome parse(const std::vector<std::string>& args, uint8_t adapter_count = 2,
                   uint32_t override_id = 0) {
  ArgumentVector vector(args);
  test::TestConsole console;
  ParseOutcome outcome;
  // Set before the parse, since "-DEVICE=" compares against the override in force and "-OVERRIDE="
  // prints it.
  outcome.options.override_id = override_id;
  try {
    // A ProgramExit leaves this expression before the comparison, so the check for 0 applies only
    // to a normal return. The options are filled by reference and keep what was set before a
    // throw.
    EXPECT_EQ(parse_options(console, vector.argc(), vector.argv(), outcome.options, adapter_count), 0);
  } catch (const ProgramExit& exit) {
    outcome.exit_code = exit.code;
  }
  // Both ways out of the try block reach this point, so text printed and arguments changed before
  // an error are recorded too.
  outcome.output = console.output;
  outcome.notes = console.notes;
  outcome.args_after = vector.args_after();
  return outcome;
}

// Every field, so that a case shows all it changed and nothing else.
std::string describe(const RunOptions& o) {
  // The stream stays in hexadecimal for every integer below, so a word number of 65537 shows as
  // 10001 in a failure message.
  std::ostringstream s;
  s << std::hex << "image_path='" << o.image_path << "' address_arg='" << o.address_arg
    << "' mac_given=" << o.mac_given << " selected=";
  // One digit per slot with no separator: slots 1 and 3 chosen show as 10100000.
  for (uint16_t slot : o.selected) s << slot;
  s << " named=";
  // The cast is needed because a uint8_t would be streamed as a character, and a 0 or 1 would not
  // be readable.
  for (uint8_t slot : o.named) s << static_cast<int>(slot);
  s << " device=" << o.selected_device_id << " override=" << o.override_id
    << " word_offset=" << o.word_offset << " word_operand='" << o.word_option << " " << o.word_operand
    << "' word_value=" << o.word_value
    << " bit_mask=" << o.bit_mask << " flags:";
  // A new flag in RunOptions needs an entry here, or a case could not notice that it was set by
  // mistake.
  const std::pair<const char*, uint8_t> flags[] = {
      {"image_and_address", o.image_and_address}, {"read_word", o.read_word},
      {"write_word", o.write_word},               {"clear_bits", o.clear_bits},
      {"set_bits", o.set_bits},                   {"dump", o.dump},
      {"boot_disable", o.boot_disable},           {"boot_enable", o.boot_enable},
      {"wol_disable", o.wol_disable},             {"wol_enable", o.wol_enable},
      {"address_only", o.address_only},           {"image_only", o.image_only},
      {"no_checksum", o.no_checksum}};
  for (const auto& [name, value] : flags) {
    // Flags at zero are left out to keep messages short. The value is printed as well as the name,
    // so a flag holding 2 does not pass for one holding 1.
    if (value != 0) s << ' ' << name << '=' << static_cast<int>(value);
  }
  return s.str();
}

// The brackets make empty arguments and stray white space visible: {"-CB", "10", ""} gives
// [-CB][10][].
std::string joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += "[" + arg + "]";
  return text;
}

// ---------------------------------------------------------------------------
// Accepted command lines: what each leaves in RunOptions.

struct AcceptedCase {
  std::vector<std::string> args;
  std::function<void(RunOptions&)> expect;  // applied to the defaults
  // Matters to "-ALL", which selects as many slots as this says, from the first one up.
  uint8_t adapter_count = 2;
  uint32_t override_id = 0;
};

class AcceptedCommandLine : public testing::TestWithParam<AcceptedCase> {};

// Compares one text for all the fields, built once from the parsed options and once from defaults
// changed by the case's lambda. A field the lambda does not mention must therefore still hold its
// default.
TEST_P(AcceptedCommandLine, FillsRunOptions) {
  const AcceptedCase& c = GetParam();
  const ParseOutcome outcome = parse(c.args, c.adapter_count, c.override_id);
  // Stops here if the run ended, since the options would be only partly filled. The message
  // dereferences exit_code, which is fine because gtest evaluates it only when the assertion
  // fails.
  ASSERT_FALSE(outcome.exit_code) << joined(c.args) << " ended with " << *outcome.exit_code << ": "
                                  << outcome.output;
  RunOptions expected;
  // Carried over so that the override field agrees; the lambdas then state only what the arguments
  // changed.
  expected.override_id = c.override_id;
  c.expect(expected);
  EXPECT_EQ(describe(outcome.options), describe(expected)) << joined(c.args);
}

const std::string kLongName(300, 'n');

INSTANTIATE_TEST_SUITE_P(
    Options, AcceptedCommandLine,
    testing::Values(
        // Slots: "-ALL" takes the found count; "-NIC=" adds one slot, found or not.
        AcceptedCase{{"-ALL"}, [](RunOptions& o) { o.selected = {1, 1, 1, 0, 0, 0, 0, 0}; }, 3},
        AcceptedCase{{"-all"}, [](RunOptions& o) { o.selected = {1, 1, 1, 1, 1, 1, 1, 1}; }, 8},
        AcceptedCase{{"-NIC=1", "-nic=3"},
                     [](RunOptions& o) {
                       // "-NIC=" marks both arrays at index n - 1, so 1 and 3 set entries 0 and 2.
                       // Slot 3 is accepted although this case reports only two adapters.
                       o.selected = {1, 0, 1, 0, 0, 0, 0, 0};
                       o.named = {1, 0, 1, 0, 0, 0, 0, 0};
                     }},
        AcceptedCase{{"-NIC= \t8"}, [](RunOptions& o) { o.selected[7] = o.named[7] = 1; }},
        AcceptedCase{{"-NIC=+2X"}, [](RunOptions& o) { o.selected[1] = o.named[1] = 1; }},
        AcceptedCase{{"-NIC=65537"}, [](RunOptions& o) { o.selected[0] = o.named[0] = 1; }},  // 1 in signed 16 bits
        AcceptedCase{{"-ALL", "-NIC=2"},
                     [](RunOptions& o) {
                       // "-ALL" fills entries 0 and 1 of selected for the two adapters and leaves
                       // named alone. "-NIC=2" then changes nothing in selected but marks
                       // named[1], so a slot asked for by number can be told from one swept in by
                       // "-ALL".
                       o.selected = {1, 1, 0, 0, 0, 0, 0, 0};
                       o.named[1] = 1;
                     }},
        // Switch pairs: the later one wins.
        AcceptedCase{{"-BE", "-BD"}, [](RunOptions& o) { o.boot_disable = 1; }},
        AcceptedCase{{"-bootdisable", "-BootEnable"}, [](RunOptions& o) { o.boot_enable = 1; }},
        AcceptedCase{{"-WOLE", "-WOLDISABLE"}, [](RunOptions& o) { o.wol_disable = 1; }},
        AcceptedCase{{"-wold", "-wolenable"}, [](RunOptions& o) { o.wol_enable = 1; }},
        AcceptedCase{{"-NOCHKSUM", "-Dump"},
                     [](RunOptions& o) {
                       o.no_checksum = 1;
                       o.dump = 1;
                     }},
        // "-DEVICE=": hexadecimal, with or without 0x, leading white space skipped.
        AcceptedCase{{"-DEVICE=2F21"}, [](RunOptions& o) { o.selected_device_id = 0x2F21; }},
        AcceptedCase{{"-device=2f22"}, [](RunOptions& o) { o.selected_device_id = 0x2F22; }},
        AcceptedCase{{"-DEVICE=0x2F12"}, [](RunOptions& o) { o.selected_device_id = 0x2F12; }},
        AcceptedCase{{"-DEVICE= 00002F13"}, [](RunOptions& o) { o.selected_device_id = 0x2F13; }},
        AcceptedCase{{"-DEVICE="}, [](RunOptions&) {}},      // no digit: the default stays
        AcceptedCase{{"-DEVICE=XYZ"}, [](RunOptions&) {}},
        AcceptedCase{{"-DEVICE=1234"}, [](RunOptions& o) { o.selected_device_id = 0x1234; }, 2,
                     0x12345A3C},  // the override's device half
        // Word commands: "%i" operands, wholly numbers; a later option replaces the
        // operands. The word number is not cut: it is checked against each
        // adapter's size once the adapters are known.
        AcceptedCase{{"-RW", "0x1F"},
                     [](RunOptions& o) {
                       // The operand is kept twice: as a number in word_offset and as typed in
                       // word_operand.
                       o.read_word = 1;
                       o.word_offset = 0x1F;
                       o.word_option = "-RW";
                       o.word_operand = "0x1F";
                     }},
        AcceptedCase{{"-RW", "010", "-rw", "011 "},  // octal; white space after the number
                     [](RunOptions& o) {
                       // The first "-RW" reads 010 as 8, then the second reads 011 as 9 and
                       // overwrites it. word_option holds the upper-case form although "-rw" was
                       // typed, while word_operand keeps its trailing space.
                       o.read_word = 1;
                       o.word_offset = 9;
                       o.word_option = "-RW";
                       o.word_operand = "011 ";
                     }},
        AcceptedCase{{"-WW", " \t65537", "0xBEEF"},
                     [](RunOptions& o) {
                       // 65537 stays whole here, unlike in "-NIC=65537", where the same number
                       // comes out as 1.
                       o.write_word = 1;
                       o.word_offset = 65537;
                       o.word_option = "-WW";
                       o.word_operand = " \t65537";
                       o.word_value = 0xBEEF;
                     }},
        AcceptedCase{{"-RW", "99999999999"},  // past every part; refused once the adapters are known
                     [](RunOptions& o) {
                       // The number is above the 32-bit maximum of 4294967295, so word_offset
                       // stops at 0xFFFFFFFF. Only word_operand still shows what was typed.
                       o.read_word = 1;
                       o.word_offset = 0xFFFFFFFF;
                       o.word_option = "-RW";
                       o.word_operand = "99999999999";
                     }},
        AcceptedCase{{"-CB", "0x0A", "0x0800"},
                     [](RunOptions& o) {
                       // The second operand of "-CB" and "-SB" goes to bit_mask, that of "-WW" to
                       // word_value.
                       o.clear_bits = 1;
                       o.word_offset = 0x0A;
                       o.word_option = "-CB";
                       o.word_operand = "0x0A";
                       o.bit_mask = 0x0800;
                     }},
        AcceptedCase{{"-sb", "+10", "0xFFFF"},
                     [](RunOptions& o) {
                       // 0xFFFF is the largest mask that fits a 16-bit word; the next value up
                       // would be refused.
                       o.set_bits = 1;
                       o.word_offset = 10;
                       o.word_option = "-SB";
                       o.word_operand = "+10";
                       o.bit_mask = 0xFFFF;
                     }},
        AcceptedCase{{"-RW", "3", "-WW", "4", "7", "-SB", "-0", "2"},
                     [](RunOptions& o) {
                       // The commands share one word_offset, so 3 and 4 give way to the last
                       // operand, 0, while all three flags stay set. The value 7 and the mask 2
                       // survive together because they have separate fields. "-0" passes despite
                       // its sign, since it is zero and not negative.
                       o.read_word = o.write_word = o.set_bits = 1;
                       o.word_offset = 0;
                       o.word_option = "-SB";
                       o.word_operand = "-0";
                       o.word_value = 7;
                       o.bit_mask = 2;
                     }},
        // Image file and address file; the image name is upper-cased, the operand is not.
        AcceptedCase{{"image.eep", "Addr.txt"},
                     [](RunOptions& o) {
                       // The image name is upper-cased because it is examined as an argument in
                       // its own right; the address file is then consumed as its operand and keeps
                       // its case.
                       o.image_and_address = 1;
                       o.image_path = "IMAGE.EEP";
                       o.address_arg = "Addr.txt";
                     }},
        AcceptedCase{{"img", "-mac=02a1b2c3d4e5"},
                     [](RunOptions& o) {
                       // Following an image name, the MAC text is an operand: it keeps its lower
                       // case and sets image_and_address, not address_only.
                       o.image_and_address = 1;
                       o.image_path = "IMG";
                       o.address_arg = "02a1b2c3d4e5";
                       o.mac_given = 1;
                     }},
        AcceptedCase{{"-mac=02a1b2c3d4e5"},
                     [](RunOptions& o) {
                       // Standing alone, the same argument is examined as an option, so its digits
                       // are upper-cased before they are stored.
                       o.address_only = 1;
                       o.address_arg = "02A1B2C3D4E5";
                       o.mac_given = 1;
                     }},
        // mac_given stays set when a file name replaces the MAC text.
        AcceptedCase{{"-MAC=02A1B2C3D4E5", "img", "addr"},
                     [](RunOptions& o) {
                       o.address_only = o.image_and_address = 1;
                       o.image_path = "IMG";
                       o.address_arg = "addr";
                       o.mac_given = 1;
                     }},
        AcceptedCase{{"img", "addr1", "-A", "addr2"},
                     [](RunOptions& o) {
                       // "-A" replaces the address file given with the image, but leaves the image
                       // path and the earlier flag in place.
                       o.image_and_address = o.address_only = 1;
                       o.image_path = "IMG";
                       o.address_arg = "addr2";
                     }},
        AcceptedCase{{"-address", "File.Txt", "-DATA", "Image.Eep"},
                     [](RunOptions& o) {
                       // Both names follow an option and are consumed as operands, so neither is
                       // upper-cased, unlike an image name given on its own.
                       o.address_only = o.image_only = 1;
                       o.address_arg = "File.Txt";
                       o.image_path = "Image.Eep";
                     }},
        // An absolute path ("/" and a further "/") names a file wherever a file is named.
        AcceptedCase{{"/srv/line/image.txt", "/mnt/pool/eelog.dat"},
                     [](RunOptions& o) {
                       o.image_and_address = 1;
                       o.image_path = "/SRV/LINE/IMAGE.TXT";
                       o.address_arg = "/mnt/pool/eelog.dat";
                     }},
        AcceptedCase{{"-a", "/mnt/pool/eelog.dat", "-D", "//image"},
                     [](RunOptions& o) {
                       // "//image" counts as an absolute path because a second "/" follows the
                       // first. "/addr", with only one, is refused in the error cases below.
                       o.address_only = o.image_only = 1;
                       o.address_arg = "/mnt/pool/eelog.dat";
                       o.image_path = "//image";
                     }},
        AcceptedCase{{"-d", kLongName},  // kept whole, however long
                     [](RunOptions& o) {
                       o.image_only = 1;
                       o.image_path = kLongName;
                     }},
        // The override is echoed, never taken here.
        AcceptedCase{{"-NIC=1", "-OVERRIDE=2F155A3C"}, [](RunOptions& o) { o.selected[0] = o.named[0] = 1; }}));

// ---------------------------------------------------------------------------
// Command lines that end the run: the text printed and the exit code.

struct EndingCase {
  std::vector<std::string> args;
  // Compared whole with what the console received, so it must include any text printed before the
  // error.
  std::string output;
  int exit_code;
  uint32_t override_id = 0;
};

// These texts are matched exactly, including the space that some of them have before the newline.
const std::string kBadParameter = "ERROR: Bad Parameter!\n";
const std::string kNoMapFile = "ERROR: No Map file supplied. \n";
// Used when something follows the image name but is neither a file name nor a "-MAC=" option. With
// nothing after the image name, the text is kNoMapFile.
const std::string kNoMapFileOrMac = "ERROR: No Map file or MAC address supplied. \n";
// The MAC text must have 12 characters: the cases try 0, 10 and 13. A "-MAC=" standing alone
// prints the text it read first; one after an image name does not.
const std::string kBadMacLength = "ERROR: Incorrect length on MAC address. \n";
const std::string kNoAddressFile = "ERROR: No Address file supplied.\n";
const std::string kHelpPages = std::string(kHelpPage1) + kHelpPage2 + kHelpPage3;

class EndingCommandLine : public testing::TestWithParam<EndingCase> {};

TEST_P(EndingCommandLine, PrintsAndEndsWithExitCode) {
  const EndingCase& c = GetParam();
  const ParseOutcome outcome = parse(c.args, 2, c.override_id);
  // Must be an ASSERT, because the next check dereferences exit_code.
  ASSERT_TRUE(outcome.exit_code) << joined(c.args) << " did not end the run";
  EXPECT_EQ(*outcome.exit_code, c.exit_code) << joined(c.args);
  EXPECT_EQ(outcome.output, c.output) << joined(c.args);
}

// The exit codes fall into groups: 0 when only information was asked for or nothing was given, 3
// for the help pages and bad parameters, 8 for a missing file name or a MAC address of the wrong
// length.
INSTANTIATE_TEST_SUITE_P(
    Errors, EndingCommandLine,
    testing::Values(
        EndingCase{{}, "Type 'vornax -?' for HELP.\n", 0},
        EndingCase{{"-EXITCODES"}, kExitCodeList, 0},
        EndingCase{{"-?"}, kHelpPages, 3},
        EndingCase{{"-help"}, kHelpPages, 3},
        // A numeric operand missing at the end of the line shows the help pages.
        EndingCase{{"-RW"}, kHelpPages, 3},
        EndingCase{{"-WW", "1"}, kHelpPages, 3},
        EndingCase{{"-CB"}, kHelpPages, 3},
        EndingCase{{"-SB", "0xA"}, kHelpPages, 3},
        // Nothing matches: a "/" start, an empty argument, near misses of exact forms.
        EndingCase{{"/ALL"}, kBadParameter, 3},
        EndingCase{{"/?"}, kBadParameter, 3},
        EndingCase{{""}, kBadParameter, 3},
        EndingCase{{"-ALLX"}, kBadParameter, 3},
        EndingCase{{"-NIC"}, kBadParameter, 3},
        EndingCase{{"-"}, kBadParameter, 3},
        // The first error ends the run; nothing after it is looked at.
        EndingCase{{"-NIC=1", "-BOGUS", "-EXITCODES"}, kBadParameter, 3},
        EndingCase{{"-NIC=0"}, kBadParameter, 3},
        EndingCase{{"-NIC=9"}, kBadParameter, 3},
        EndingCase{{"-NIC=-1"}, kBadParameter, 3},
        EndingCase{{"-NIC=X1"}, kBadParameter, 3},  // no digits: 0
        EndingCase{{"-DEVICE=2F14"}, kBadParameter, 3},
        EndingCase{{"-DEVICE=12F11"}, kBadParameter, 3},      // bits above the low 16
        EndingCase{{"-DEVICE=100002F11"}, kBadParameter, 3},  // wider than 32 bits, not cut
        EndingCase{{"-DEVICE=-2F11"}, kBadParameter, 3},
        EndingCase{{"-DEVICE=0x"}, kBadParameter, 3},  // reads 0
        EndingCase{{"-DEVICE=1234"}, kBadParameter, 3},  // no override in force
        EndingCase{{"-DEVICE=5A3C"}, kBadParameter, 3, 0x12345A3C},  // the vendor half is not it
        // File and MAC operands.
        EndingCase{{"image.eep"}, kNoMapFile, 8},
        EndingCase{{"image.eep", "-NIC=1"}, kNoMapFileOrMac, 8},
        EndingCase{{"image.eep", "/addr"}, kNoMapFileOrMac, 8},
        EndingCase{{"image.eep", "-mac=02a1b2c3d4"}, kBadMacLength, 8},
        EndingCase{{"image.eep", "-MAC=02A1B2C3D4E5F"}, kBadMacLength, 8},
        EndingCase{{"-mac=02a1b2c3d4"}, "Mac address = 02A1B2C3D4\n" + kBadMacLength, 8},
        EndingCase{{"-MAC="}, "Mac address = \n" + kBadMacLength, 8},
        EndingCase{{"-A"}, kNoAddressFile, 8},
        EndingCase{{"-ADDRESS", "-NIC=1"}, kNoAddressFile, 8},
        EndingCase{{"-a", "/addr"}, kNoAddressFile, 8},
        EndingCase{{"-D"}, kNoMapFile, 8},
        EndingCase{{"-DATA", "-image"}, kNoMapFile, 8}));

// ---------------------------------------------------------------------------
// Texts printed on the way, with the run going on.

TEST(CommandLine, OverrideHelpThenGoesOn) {
  const ParseOutcome outcome = parse({"-?!", "-NIC=1"});
  EXPECT_FALSE(outcome.exit_code);
  EXPECT_EQ(outcome.output,
            "\n"
            "      -override=<pci device id/vendor id>\n"
            "           8 hex digit device id/vendor id to allow to be programed.");
  // Shows that the argument after "-?!" was still parsed; a missing exit code alone would not
  // prove that.
  EXPECT_EQ(outcome.options.selected[0], 1);
}

// ---------------------------------------------------------------------------
// Word command operands that are no number, or do not fit their field, are
// refused before anything is touched (taken as they were, they worked on
// another word or wrote another value), with a note naming the operand.

struct RefusedOperandCase {
  // Becomes part of the gtest test name through the lambda at the end of the list, so it must be
  // unique and hold only letters and digits.
  const char* name;
  std::vector<std::string> args;
  std::string note;  // what the note must hold
};

class RefusedWordOperand : public testing::TestWithParam<RefusedOperandCase> {};

TEST_P(RefusedWordOperand, EndsLikeABadParameterAndNamesTheOperand) {
  const RefusedOperandCase& c = GetParam();
  const ParseOutcome outcome = parse(c.args);
  ASSERT_TRUE(outcome.exit_code) << joined(c.args) << " was accepted";
  EXPECT_EQ(*outcome.exit_code, 3);
  // The printed error is the general one; which operand was refused, and why, appears only in the
  // notes.
  EXPECT_EQ(outcome.output, "ERROR: Bad Parameter!\n");
  EXPECT_NE(outcome.notes.find(c.note), std::string::npos) << outcome.notes;
  // The last argument of each case is an operand. "-dump" shows the point: had it been examined as
  // an option, it would read "-DUMP" here.
  EXPECT_EQ(outcome.args_after.back(), c.args.back()) << "an operand is consumed, never upper-cased";
}

// "09" fails because the leading 0 selects octal, which has no digit 9. 0x12345 is 74565, above
// the limit of 65535. "-99999999999" is still reported as negative although it does not fit 32
// bits. An operand of 300 letters is quoted as its first 24 and "...".
INSTANTIATE_TEST_SUITE_P(
    Operands, RefusedWordOperand,
    testing::Values(
        RefusedOperandCase{"WordNotANumber", {"-NIC=1", "-WW", "zz", "0x5A02"},
                           "-WW: the word number \"zz\" is not a number"},
        RefusedOperandCase{"ValueNotANumber", {"-WW", "5", "zz"}, "-WW: the value \"zz\" is not a number"},
        RefusedOperandCase{"MaskNotANumber", {"-CB", "10", ""}, "-CB: the mask \"\" is not a number"},
        RefusedOperandCase{"OptionTakenAsOperand", {"-RW", "-dump"}, "the word number \"-dump\" is not a number"},
        RefusedOperandCase{"OctalWithANine", {"-RW", "09"}, "\"09\" is not a number"},
        RefusedOperandCase{"HexPrefixWithoutDigits", {"-WW", "6", "0xZ"}, "the value \"0xZ\" is not a number"},
        RefusedOperandCase{"TextAfterTheNumber", {"-WW", "5", "0xBEEFzz"}, "\"0xBEEFzz\" is not a number"},
        RefusedOperandCase{"NegativeWord", {"-RW", "-5"}, "-RW: the word number \"-5\" is negative"},
        RefusedOperandCase{"NegativeWordBeyond32Bits", {"-RW", "-99999999999"}, "is negative"},
        RefusedOperandCase{"ValueOver16Bits", {"-WW", "5", "0x12345"},
                           "-WW: the value \"0x12345\" does not fit in a 16-bit word (0 to 0xFFFF)"},
        RefusedOperandCase{"ValueBeyond32Bits", {"-WW", "1", "99999999999"}, "does not fit in a 16-bit word"},
        RefusedOperandCase{"NegativeMask", {"-SB", "10", "-32"}, "-SB: the mask \"-32\" does not fit"},
        RefusedOperandCase{"LongOperandQuotedShort", {"-RW", std::string(300, 'z')},
                           "\"" + std::string(24, 'z') + "...\" is not a number"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, OverrideEchoShowsTheOverrideInForce) {
  // The number printed comes from the options, in lower-case hexadecimal without a prefix.
  EXPECT_EQ(parse({"-OVERRIDE=2F155A3C"}, 2, 0x2F155A3C).output, "Override = 2f155a3c\n");
  // The argument names an override, but none was put in force, so 0 is printed: the parser does
  // not take the value from the text.
  EXPECT_EQ(parse({"-NIC=1", "-override=2F155A3C"}).output, "Override = 0\n");
}

TEST(CommandLine, UpperCasesExaminedArgumentsOnlyAndOnlyLettersAToZ) {
  // Mixes examined arguments with consumed operands. The byte \xe9 lies outside A to Z and must
  // come through unchanged. The underscore after it ends the hex escape; a letter from A to F
  // there would be read as part of it.
  const ParseOutcome outcome =
      parse({"-nic=1", "img\xe9_a.eep", "Addr.Txt", "-rw", "0x1f", "-ww", "0x0a", "0xbeef", "-a", "Other.Txt"});
  ASSERT_FALSE(outcome.exit_code) << outcome.output;
  // Options and the image name come back in upper case. The address file, the numbers and the file
  // after "-a" are operands and come back as typed.
  EXPECT_EQ(outcome.args_after,
            (std::vector<std::string>{"-NIC=1", "IMG\xe9_A.EEP", "Addr.Txt", "-RW", "0x1f", "-WW", "0x0a",
                                      "0xbeef", "-A", "Other.Txt"}));
  EXPECT_EQ(outcome.options.image_path, "IMG\xe9_A.EEP");
}

// ---------------------------------------------------------------------------
// The override pre-scan of the first argument.

struct OverrideCase {
  std::vector<std::string> args;
  uint32_t override_id;
};

class OverridePrescan : public testing::TestWithParam<OverrideCase> {};

// Calls the pre-scan directly, with no console or options: its whole result is the returned
// number, and 0 covers both no override and one without digits.
TEST_P(OverridePrescan, ReadsOnlyTheFirstArgument) {
  const OverrideCase& c = GetParam();
  ArgumentVector vector(c.args);
  EXPECT_EQ(prescan_override_id(vector.argc(), vector.argv()), c.override_id) << joined(c.args);
  // "-override=" in lower case is recognised as well, so this also checks that the match is made
  // without upper-casing the buffer.
  EXPECT_EQ(vector.args_after(), c.args) << "the pre-scan changes no argument";
}

// The value is read as hexadecimal with or without 0x. 123456789 needs 33 bits and so gives the
// 32-bit maximum, while -2 becomes 2^32 - 2, or 0xFFFFFFFE. A valid override in second place still
// gives 0.
INSTANTIATE_TEST_SUITE_P(
    FirstArgument, OverridePrescan,
    testing::Values(OverrideCase{{}, 0}, OverrideCase{{"-OVERRIDE=2F155A3C", "-NIC=1"}, 0x2F155A3C},
                    OverrideCase{{"-override=2f155a3c"}, 0x2F155A3C}, OverrideCase{{"/OVERRIDE=1"}, 0},
                    OverrideCase{{"-NIC=1", "-OVERRIDE=2F155A3C"}, 0}, OverrideCase{{"-OVERRID=1"}, 0},
                    OverrideCase{{"-OVERRIDE="}, 0}, OverrideCase{{"-OVERRIDE=zz"}, 0},
                    OverrideCase{{"-OVERRIDE=0x5A3C"}, 0x5A3C},
                    OverrideCase{{"-OVERRIDE=123456789"}, 0xFFFFFFFF},  // saturates beyond 32 bits
                    OverrideCase{{"-OVERRIDE=-2"}, 0xFFFFFFFE}));         // a negative one wraps

}  // namespace
}  // namespace vornax
