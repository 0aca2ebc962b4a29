// The command-line parser on command lines that end the run: every error
// line with its exit code, the help and exit-code pages, and word command
// operands refused with a note that names them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/help_text.h"
#include "tests/app/parse_outcome.h"
#include "tests/support/case_name.h"

namespace vornax::test {
namespace {

// ---------------------------------------------------------------------------
// Command lines that end the run: the text printed and the exit code.

struct EndingCase {
  const char* name;
  std::vector<std::string> args;
  std::string output;
  int exit_code;
  uint32_t override_id = 0;
};

const std::string kBadParameter = "ERROR: Bad Parameter!\n";
const std::string kNoMapFile = "ERROR: No Map file supplied. \n";
const std::string kNoMapFileOrMac = "ERROR: No Map file or MAC address supplied. \n";
const std::string kBadMacLength = "ERROR: Incorrect length on MAC address. \n";
const std::string kNoAddressFile = "ERROR: No Address file supplied.\n";
const std::string kHelpPages = std::string(kHelpPage1) + kHelpPage2 + kHelpPage3;

class EndingCommandLine : public testing::TestWithParam<EndingCase> {};

TEST_P(EndingCommandLine, PrintsAndEndsWithExitCode) {
  const EndingCase& c = GetParam();
  const ParseOutcome outcome = parse(c.args, 2, c.override_id);
  ASSERT_TRUE(outcome.exit_code) << joined(c.args) << " did not end the run";
  EXPECT_EQ(*outcome.exit_code, c.exit_code) << joined(c.args);
  EXPECT_EQ(outcome.output, c.output) << joined(c.args);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, EndingCommandLine,
    testing::Values(
        EndingCase{"NoArgumentsGivesTheHint", {}, "Type 'vornax -?' for HELP.\n", 0},
        EndingCase{"ExitCodes", {"-EXITCODES"}, kExitCodeList, 0},
        EndingCase{"Help", {"-?"}, kHelpPages, 3},
        EndingCase{"HelpInFull", {"-help"}, kHelpPages, 3},
        // A numeric operand missing at the end of the line shows the help pages.
        EndingCase{"ReadWordWithoutOperand", {"-RW"}, kHelpPages, 3},
        EndingCase{"WriteWordWithoutValue", {"-WW", "1"}, kHelpPages, 3},
        EndingCase{"ClearBitsWithoutOperands", {"-CB"}, kHelpPages, 3},
        EndingCase{"SetBitsWithoutMask", {"-SB", "0xA"}, kHelpPages, 3},
        // Nothing matches: a "/" start, an empty argument, near misses of exact forms.
        EndingCase{"SlashStart", {"/ALL"}, kBadParameter, 3},
        EndingCase{"SlashHelp", {"/?"}, kBadParameter, 3},
        EndingCase{"EmptyArgument", {""}, kBadParameter, 3},
        EndingCase{"AllWithMore", {"-ALLX"}, kBadParameter, 3},
        EndingCase{"NicWithoutEquals", {"-NIC"}, kBadParameter, 3},
        EndingCase{"LoneDash", {"-"}, kBadParameter, 3},
        // The first error ends the run; nothing after it is looked at.
        EndingCase{"FirstErrorEndsTheRun", {"-NIC=1", "-BOGUS", "-EXITCODES"}, kBadParameter, 3},
        EndingCase{"NicZero", {"-NIC=0"}, kBadParameter, 3},
        EndingCase{"NicNine", {"-NIC=9"}, kBadParameter, 3},
        EndingCase{"NicNegative", {"-NIC=-1"}, kBadParameter, 3},
        EndingCase{"NicWithoutDigits", {"-NIC=X1"}, kBadParameter, 3},  // no digits: 0
        EndingCase{"DeviceNotSupported", {"-DEVICE=2F14"}, kBadParameter, 3},
        EndingCase{"DeviceWithBitsAbove16", {"-DEVICE=12F11"}, kBadParameter, 3},      // bits above the low 16
        EndingCase{"DeviceWiderThan32Bits", {"-DEVICE=100002F11"}, kBadParameter, 3},  // wider than 32 bits, not cut
        EndingCase{"DeviceNegative", {"-DEVICE=-2F11"}, kBadParameter, 3},
        EndingCase{"DeviceHexPrefixOnly", {"-DEVICE=0x"}, kBadParameter, 3},  // reads 0
        EndingCase{"DeviceWithoutOverride", {"-DEVICE=1234"}, kBadParameter, 3},  // no override in force
        // The vendor half of the override is not a device ID.
        EndingCase{"DeviceIsTheOverridesVendorHalf", {"-DEVICE=5A3C"}, kBadParameter, 3, 0x12345A3C},
        // File and MAC operands.
        EndingCase{"ImageWithoutAddressFile", {"image.eep"}, kNoMapFile, 8},
        EndingCase{"ImageThenOption", {"image.eep", "-NIC=1"}, kNoMapFileOrMac, 8},
        EndingCase{"ImageThenSlashStart", {"image.eep", "/addr"}, kNoMapFileOrMac, 8},
        EndingCase{"ImageAndShortMac", {"image.eep", "-mac=02a1b2c3d4"}, kBadMacLength, 8},
        EndingCase{"ImageAndLongMac", {"image.eep", "-MAC=02A1B2C3D4E5F"}, kBadMacLength, 8},
        EndingCase{"ShortMacEchoed", {"-mac=02a1b2c3d4"}, "Mac address = 02A1B2C3D4\n" + kBadMacLength, 8},
        EndingCase{"EmptyMacEchoed", {"-MAC="}, "Mac address = \n" + kBadMacLength, 8},
        EndingCase{"AddressOptionAtTheEnd", {"-A"}, kNoAddressFile, 8},
        EndingCase{"AddressOptionThenOption", {"-ADDRESS", "-NIC=1"}, kNoAddressFile, 8},
        EndingCase{"AddressOptionThenSlashStart", {"-a", "/addr"}, kNoAddressFile, 8},
        EndingCase{"DataOptionAtTheEnd", {"-D"}, kNoMapFile, 8},
        EndingCase{"DataOptionThenOption", {"-DATA", "-image"}, kNoMapFile, 8}),
    test::CaseName{});

// ---------------------------------------------------------------------------
// Word command operands that are no number, or do not fit their field, are
// refused before anything is touched (taken as they were, they worked on
// another word or wrote another value), with a note naming the operand.

struct RefusedOperandCase {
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
  EXPECT_EQ(outcome.output, "ERROR: Bad Parameter!\n");
  EXPECT_NE(outcome.notes.find(c.note), std::string::npos) << outcome.notes;
  EXPECT_EQ(outcome.args_after.back(), c.args.back()) << "an operand is consumed, never upper-cased";
}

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
    test::CaseName{});

}  // namespace
}  // namespace vornax::test
