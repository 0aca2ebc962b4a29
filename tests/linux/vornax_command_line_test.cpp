// vornax's own options before the utility's arguments: what they set, what is
// passed on untouched, and the mistakes refused with a usage error.
#include "platform/linux/vornax_command_line.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vornax::test {
namespace {

VornaxOptions parse(std::vector<const char*> args) {
  args.insert(args.begin(), "vornax");
  return parse_vornax_command_line(static_cast<int>(args.size()), args.data());
}

TEST(VornaxCommandLine, OwnOptionsComeFirstAndTheRestIsPassedOnUntouched) {
  VornaxOptions o = parse({"--pci=direct", "--unbind", "--parallel", "image.txt", "--pci=kernel", "-NIC=1"});
  EXPECT_EQ(o.pci, PciMethod::kDirect);
  EXPECT_TRUE(o.unbind);
  EXPECT_TRUE(o.parallel);
  EXPECT_EQ(o.utility_args, (std::vector<std::string>{"image.txt", "--pci=kernel", "-NIC=1"}));

  VornaxOptions plain = parse({"-nic=1", "-rw", "0x0A"});
  EXPECT_EQ(plain.pci, PciMethod::kKernel);  // the default
  EXPECT_FALSE(plain.unbind);
  EXPECT_FALSE(plain.parallel);
  EXPECT_EQ(plain.utility_args, (std::vector<std::string>{"-nic=1", "-rw", "0x0A"}));

  VornaxOptions separated = parse({"--unbind", "--", "--help"});
  EXPECT_FALSE(separated.help);
  EXPECT_EQ(separated.utility_args, (std::vector<std::string>{"--help"}));
  EXPECT_TRUE(parse({"--help"}).help);
  EXPECT_TRUE(parse({"--rebind"}).rebind);
  EXPECT_FALSE(plain.rebind);
}

struct BadCase {
  const char* name;
  std::vector<const char*> args;
  std::string says;  // a part of the message
};

class VornaxCommandLineErrors : public ::testing::TestWithParam<BadCase> {};

TEST_P(VornaxCommandLineErrors, AreUsageErrors) {
  try {
    parse(GetParam().args);
    ADD_FAILURE() << "accepted";
  } catch (const VornaxUsageError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().says), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Mistakes, VornaxCommandLineErrors,
    ::testing::Values(BadCase{"UnknownMethod", {"--pci=bios"}, "--pci=kernel or --pci=direct"},
                      BadCase{"MethodWithoutValue", {"--pci"}, "--pci needs a method"},
                      BadCase{"UnknownOption", {"--nic=1"}, "single \"-\""},
                      BadCase{"UnbindWithValue", {"--unbind=yes"}, "--unbind takes no value"},
                      BadCase{"ParallelWithValue", {"--parallel=8"}, "--parallel takes no value"},
                      BadCase{"RebindWithValue", {"--rebind=all"}, "--rebind takes no value"},
                      BadCase{"RebindWithUtilityArguments", {"--rebind", "-nic=1"},
                              "--rebind does not run the utility; leave out its arguments (\"-nic=1\" ...)"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vornax::test
