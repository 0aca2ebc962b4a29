// The same commands through every PCI access method of vornax's table, each
// on the simulated PC behind the fake kernel, against the direct run of
// vornax-sim on the same machine: the screen, the exit code, the files and the
// EEPROMs match byte for byte, and command registers are left as found. A new
// row of the table is picked up here without edits.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "e2e/sim_run.h"
#include "linux/kernel_run.h"

namespace vornax {

// A failure names the method, not its address.
void PrintTo(const PciMethod* method, std::ostream* out) { *out << method->name; }

namespace test {
namespace {

std::string image_text() {
  std::string text = "; batch image\r\n";
  char word[8];
  for (int k = 0; k < 256; ++k) {
    std::snprintf(word, sizeof word, "%04X%s", 0x2000 + k, k % 8 == 7 ? "\r\n" : " ");
    text += word;
  }
  return text;
}

// The files a run leaves in its directory, by name.
std::map<std::string, std::string> files_in(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    files[entry.path().filename().string()] = read_file(entry.path().string());
  return files;
}

void put_inputs() {
  write_file("image.txt", image_text());
  write_file("addresses.txt", "02AABBCCDD01\n02AABBCCDD02\n");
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
  SimRun direct(bench);
  std::map<std::string, std::string> direct_files;
  int direct_code = 0;
  {
    ScratchDir dir;
    put_inputs();
    direct_code = direct.run(command.args);
    direct_files = files_in(dir.path());
  }
  MethodRun run(*method, bench);
  ScratchDir dir;
  put_inputs();
  EXPECT_EQ(run.run(command.args), direct_code) << run.refusal_text;
  EXPECT_EQ(run.output(), direct.output());
  EXPECT_EQ(files_in(dir.path()), direct_files);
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
  KernelRun kernel(sample_bench());
  ScratchDir dir;
  put_inputs();
  kernel.run(GetParam().args);
  EXPECT_GT(kernel.sys.resource_accesses, 0u);
  EXPECT_TRUE(kernel.sys.ioperm_calls.empty());
  for (const auto& [path, flags] : kernel.sys.opens) EXPECT_NE(path, kDevMemPath);
}

INSTANTIATE_TEST_SUITE_P(Commands, KernelMethodReach, ::testing::ValuesIn(kCommands),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace test
}  // namespace vornax
