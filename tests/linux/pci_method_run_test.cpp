// The same commands through every PCI access method of vornax's table, each
// on the simulated PC behind the fake kernel, against the direct run of
// vornax-sim on the same machine: the screen, the exit code, the files and the
// EEPROMs match byte for byte, and command registers are left as found. A new
// row of the table is picked up here without edits.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "e2e/sim_run.h"
#include "linux/kernel_run.h"
#include "tests/support/case_name.h"

namespace vornax {

// A failure names the method, not its address.
void PrintTo(const PciMethod* method, std::ostream* out) { *out << method->name; }

namespace test {
namespace {

void put_inputs(const ScratchDir& dir) {
  dir.write("image.txt", counting_image_text(256, 0x2000, "batch image"));
  dir.write("addresses.txt", "02AABBCCDD01\n02AABBCCDD02\n");
}

struct SameRunCase {
  const char* name;
  std::vector<std::string> args;
};

void PrintTo(const SameRunCase& command, std::ostream* out) { *out << command.name; }

const SameRunCase kCommands[] = {
    {"Listing", {}},
    {"ReadWord", {"-nic=1", "-rw", "0x0A"}},
    {"WriteWord", {"-nic=1", "-ww", "0x20", "0xBEEF"}},
    {"ClearAndSetBits", {"-nic=2", "-cb", "0x0A", "0x0020", "-sb", "10", "0x0800"}},
    {"FamilyBWord", {"-device=2F21", "-nic=3", "-ww", "5", "0x1234"}},
    {"ImageAndAddress", {"image.txt", "addresses.txt", "-nic=1"}},
    {"MacOption", {"-nic=2", "-mac=020000C0FFEE"}},
    {"DumpAll", {"-all", "-dump"}},
    {"DumpFamilyB", {"-device=2F21", "-nic=3", "-dump"}},
    {"BootRomOff", {"-all", "-bd"}},
};

std::vector<const PciMethod*> every_method() {
  std::vector<const PciMethod*> methods;
  for (const PciMethod& method : pci_methods()) methods.push_back(&method);
  return methods;
}

// "kernel_Listing": a test name may hold only letters, digits and '_'.
std::string case_name(const PciMethod& method, const SameRunCase& command) {
  std::string name(method.name);
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name + "_" + command.name;
}

class EveryMethod : public ::testing::TestWithParam<std::tuple<const PciMethod*, SameRunCase>> {};

TEST_P(EveryMethod, MatchesTheSimulatedDirectRunAndLeavesCommandRegistersAsFound) {
  const auto& [method, command] = GetParam();
  const sim::MachineConfig bench = sample_bench();
  ScratchDir direct_dir;
  put_inputs(direct_dir);
  SimRun direct(direct_dir, bench);
  const int direct_code = direct.run(command.args);
  ScratchDir dir;
  put_inputs(dir);
  MethodRun run(*method, bench, dir.work_dir());
  EXPECT_EQ(run.run(command.args), direct_code) << run.refusal_text;
  EXPECT_EQ(run.output(), direct.output());
  EXPECT_EQ(dir.files(), direct_dir.files());
  for (size_t i = 0; i < bench.adapters.size(); ++i) {
    EXPECT_EQ(run.t.machine.adapter(i).eeprom->words(), direct.eeprom(i).words()) << "adapter " << i + 1;
    EXPECT_EQ(run.command(i), bench.adapters[i].pci.command) << "adapter " << i + 1;
  }
  EXPECT_GT(run.sys.resource_accesses, 0u);
  EXPECT_EQ(run.t.machine.bus().undecoded_io() + run.t.machine.bus().undecoded_mem(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Commands, EveryMethod,
                         ::testing::Combine(::testing::ValuesIn(every_method()), ::testing::ValuesIn(kCommands)),
                         [](const auto& info) {
                           return case_name(*std::get<0>(info.param), std::get<1>(info.param));
                         });

// The kernel method reaches the adapters only through the kernel's files:
// no port is asked for and /dev/mem is never opened.
class KernelMethodReach : public ::testing::TestWithParam<SameRunCase> {};

TEST_P(KernelMethodReach, AsksForNoPortAndNoPhysicalMemory) {
  ScratchDir dir;
  put_inputs(dir);
  KernelRun kernel(sample_bench(), dir.work_dir());
  kernel.run(GetParam().args);
  EXPECT_GT(kernel.sys.resource_accesses, 0u);
  EXPECT_TRUE(kernel.sys.ioperm_calls.empty());
  for (const auto& [path, flags] : kernel.sys.opens) EXPECT_NE(path, kDevMemPath);
}

INSTANTIATE_TEST_SUITE_P(Commands, KernelMethodReach, ::testing::ValuesIn(kCommands),
                         test::CaseName{});

}  // namespace
}  // namespace test
}  // namespace vornax
