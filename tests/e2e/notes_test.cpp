// Our own notes on standard error, which say what the utility's fixed
// messages leave out: which file could not be opened for which adapter and
// why, which file a dump wrote, which words of a long image were left out, and
// what the scan saw when it found no supported adapter. The utility's screen
// output is not touched by them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "e2e/sim_run.h"
#include "tests/support/case_name.h"

namespace vornax::test {
namespace {

// An image of `words` words, word k = 0x1000 + k.
std::string image_of(int words) {
  std::string text;
  char word[16];
  for (int k = 0; k < words; ++k) {
    std::snprintf(word, sizeof word, "%04X ", 0x1000 + k);
    text += word;
  }
  return text;
}

// The bench without adapters: a host bridge and another vendor's network controller.
sim::MachineConfig bench_without_adapters() {
  sim::MachineConfig c = sample_bench();
  c.adapters.clear();
  sim::PciFunctionConfig other_nic = plain_function(0, 7, 0, 0x0002, 0x020000);
  other_nic.vendor_id = 0x7E57;
  c.functions.push_back(other_nic);
  return c;
}

struct NoteCase {
  const char* name;
  std::vector<std::string> args;
  int code;
  std::string notes;  // every note of the run, in order
  std::function<void(const ScratchDir&)> setup = [](const ScratchDir&) {};
  std::function<sim::MachineConfig()> bench = sample_bench;
};

void PrintTo(const NoteCase& c, std::ostream* os) { *os << c.name; }

class Notes : public ::testing::TestWithParam<NoteCase> {};

TEST_P(Notes, SayWhatTheUtilitysMessageLeavesOut) {
  const NoteCase& c = GetParam();
  ScratchDir dir;
  dir.write("addresses.txt", "020000C0FF01\n020000C0FF02\n");
  dir.write("image.txt", image_of(256));
  c.setup(dir);
  SimRun sim(dir, c.bench());
  EXPECT_EQ(sim.run(c.args), c.code) << sim.output();
  EXPECT_EQ(sim.notes(), c.notes);
  EXPECT_EQ(sim.output().find("vornax:"), std::string::npos) << "a note on the screen:\n" << sim.output();
}

const std::string kOverrideHint =
    "-OVERRIDE=<device ID><vendor ID> (8 hex digits), as the first argument, admits an adapter of another ID.\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, Notes,
    ::testing::Values(
        NoteCase{"MissingImageFile", {"-d", "nothing.txt", "-nic=1"}, 8,
                 "vornax: adapter 1: the image file nothing.txt cannot be opened for reading: No such file or "
                 "directory, in any letter case.\n"},
        NoteCase{"MissingAddressFileOnTwoAdapters", {"-a", "eelog.dat", "-all"}, 8,
                 "vornax: adapter 1: the address file eelog.dat cannot be opened for reading: No such file or "
                 "directory, in any letter case.\n"
                 "vornax: adapter 2: the address file eelog.dat cannot be opened for reading: No such file or "
                 "directory, in any letter case.\n"},
        // The command line upper-cases a plain image file name; the note shows the name it looked for.
        NoteCase{"ImageFileIsAFifo", {"pipe.txt", "addresses.txt", "-nic=1"}, 8,
                 "vornax: adapter 1: the image file PIPE.TXT cannot be opened for reading: it is a FIFO (named "
                 "pipe), not a regular file; name the file itself.\n",
                 [](const ScratchDir& d) { ASSERT_EQ(::mkfifo(d.at("pipe.txt").c_str(), 0600), 0); }},
        NoteCase{"TwoNamesMatchTheAddressFile", {"-a", "Batch.txt", "-nic=1"}, 8,
                 "vornax: adapter 1: the address file Batch.txt cannot be opened for reading: 2 names in its "
                 "directory match \"Batch.txt\" ignoring case; rename all but one.\n",
                 [](const ScratchDir& d) {
                   d.write("BATCH.TXT", "020000C0FF01\n");
                   d.write("batch.txt", "020000C0FF02\n");
                 }},
        NoteCase{"DumpNamesItsFile", {"-nic=1", "-dump"}, 0,
                 "vornax: adapter 1: the EEPROM's 256 words were written to 3C000001.EEP.\n"},
        NoteCase{"DumpNotWrittenHasNoNote", {"-nic=1", "-dump"}, 8, "",
                 [](const ScratchDir& d) { d.write("3C000001.EEP", "old"); }},
        NoteCase{"ImageLongerThanThePart", {"-d", "image.txt", "-nic=2"}, 0,
                 "\nvornax: adapter 2: the image file image.txt holds 256 words and this EEPROM 64; words 64 to 255 "
                 "of the file were left out.\n"},
        NoteCase{"ImageLongerThanAnyPart", {"-d", "long.txt", "-nic=1"}, 0,
                 "\nvornax: adapter 1: the image file long.txt holds 300 words and this EEPROM 256; words 256 to "
                 "299 of the file were left out.\n",
                 [](const ScratchDir& d) { d.write("long.txt", image_of(300)); }},
        NoteCase{"ImageThatFitsHasNoNote", {"-d", "image.txt", "-nic=1"}, 0, ""},
        NoteCase{"NoSupportedAdapter", {}, 10,
                 "\nvornax: no supported adapter among the PCI functions seen: 2 (network controllers: 1). " +
                     kOverrideHint,
                 [](const ScratchDir&) {}, bench_without_adapters},
        NoteCase{"NoFunctionWithTheOverride", {"-OVERRIDE=12345678"}, 10,
                 "\nvornax: no supported adapter among the PCI functions seen: 2 (network controllers: 1), and none "
                 "with the ID 12345678 given with -OVERRIDE=.\n",
                 [](const ScratchDir&) {}, bench_without_adapters},
        NoteCase{"NoPciMechanism", {}, 10,
                 "\nvornax: no PCI configuration mechanism was found, so no PCI function was seen.\n",
                 [](const ScratchDir&) {},
                 [] {
                   sim::MachineConfig c = sample_bench();
                   c.bios32_headers.clear();
                   return c;
                 }}),
    CaseName{});

}  // namespace
}  // namespace vornax::test
