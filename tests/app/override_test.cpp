// The override: the pre-scan of the first argument, its echo, and the
// override help that lets the run go on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/parse_outcome.h"
#include "tests/support/case_name.h"

namespace vornax::test {
namespace {

// Each row pairs an argument list, without the program name because ArgumentVector puts that in
// front, with the id the pre-scan must return. A result of 0 stands for no override found. The two
// tests after the table go on to the full parser, where the id arrives already set in the options.
struct OverrideCase {
  const char* name;
  std::vector<std::string> args;
  uint32_t override_id;
};

class OverridePrescan : public testing::TestWithParam<OverrideCase> {};

TEST_P(OverridePrescan, ReadsOnlyTheFirstArgument) {
  const OverrideCase& c = GetParam();
  ArgumentVector vector(c.args);
  EXPECT_EQ(prescan_override_id(vector.argc(), vector.argv()), c.override_id) << joined(c.args);
  EXPECT_EQ(vector.args_after(), c.args) << "the pre-scan changes no argument";
}

// Digits are read as hex in either case, and a value too large for 32 bits becomes 0xFFFFFFFF. A
// minus sign wraps instead: -2 gives 2^32 - 2, which is 0xFFFFFFFE.
INSTANTIATE_TEST_SUITE_P(
    FirstArgument, OverridePrescan,
    testing::Values(OverrideCase{"NoArguments", {}, 0},
                    OverrideCase{"First", {"-OVERRIDE=2F155A3C", "-NIC=1"}, 0x2F155A3C},
                    OverrideCase{"LowerCase", {"-override=2f155a3c"}, 0x2F155A3C},
                    OverrideCase{"SlashStart", {"/OVERRIDE=1"}, 0},
                    OverrideCase{"NotFirst", {"-NIC=1", "-OVERRIDE=2F155A3C"}, 0},
                    OverrideCase{"Misspelt", {"-OVERRID=1"}, 0},
                    OverrideCase{"Empty", {"-OVERRIDE="}, 0},
                    OverrideCase{"NotHex", {"-OVERRIDE=zz"}, 0},
                    OverrideCase{"With0x", {"-OVERRIDE=0x5A3C"}, 0x5A3C},
                    OverrideCase{"SaturatesBeyond32Bits", {"-OVERRIDE=123456789"}, 0xFFFFFFFF},
                    OverrideCase{"NegativeWraps", {"-OVERRIDE=-2"}, 0xFFFFFFFE}),
    test::CaseName{});

TEST(CommandLine, OverrideEchoShowsTheOverrideInForce) {
  // The echo prints the id that parse() placed in the options beforehand, in lower-case hex, not
  // the value in the argument. That is why the next line, which passes no id, expects 0 although
  // its argument names one.
  EXPECT_EQ(parse({"-OVERRIDE=2F155A3C"}, 2, 0x2F155A3C).output, "Override = 2f155a3c\n");
  EXPECT_EQ(parse({"-NIC=1", "-override=2F155A3C"}).output, "Override = 0\n");
}

TEST(CommandLine, OverrideHelpThenGoesOn) {
  const ParseOutcome outcome = parse({"-?!", "-NIC=1"});
  EXPECT_FALSE(outcome.exit_code);
  EXPECT_EQ(outcome.output,
            "\n"
            "      -override=<pci device id/vendor id>\n"
            "           8 hex digit device id/vendor id to allow to be programed.");
  // Index 0 is adapter 1, so this shows that the argument after the help was still parsed.
  EXPECT_EQ(outcome.options.selected[0], 1);
}

}  // namespace
}  // namespace vornax::test
