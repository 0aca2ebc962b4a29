// Every operation that writes the EEPROM, run on a part that cannot be
// programmed: alone, and beside a good adapter that runs before or after it.
// The run must end with 6 whichever board failed, the failing board's closing
// line must not claim success, and the good board is still programmed.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "e2e/sim_run.h"

namespace vornax::test {
namespace {

// One address for each board: every board of a run takes the next one.
constexpr const char* kAddresses = "02AABBCCDD01\r\n02AABBCCDD02\r\n";

// "@" in a line stands for the adapter number.
std::string for_adapter(std::string line, int n) {
  for (size_t at = line.find('@'); at != std::string::npos; at = line.find('@', at))
    line.replace(at, 1, std::to_string(n));
  return line;
}

struct Operation {
  const char* name;
  std::vector<std::string> args;
  std::string good;    // the closing of a board that took the change
  std::string failed;  // the closing of a board that did not
  int word = -1;       // the word a word command names
};

const Operation kOperations[] = {
    {"Image", {"-d", "image.txt"}, "\n @: Eeprom image (excluding MAC Address) updated successfully.",
     "\n @: Eeprom image (excluding MAC Address) update failed."},
    {"ImageAndAddress", {"image.txt", "addresses.txt"}, "\n @: Eeprom MAC Address updated to 02AABBCCDD0",
     "\n @: Eeprom image (excluding MAC Address) update failed."},
    // A part that took no word is "not updated, still" at its old address;
    // one that took some shows what it holds now; never the address asked for.
    {"AddressFile", {"-a", "addresses.txt"}, "\n @: Eeprom MAC Address updated to 02AABBCCDD0",
     "\n @: Eeprom MAC Address "},
    {"MacOption", {"-mac=020000000099"}, "\n @: Eeprom MAC Address updated to 020000000099",
     "\n @: Eeprom MAC Address "},
    {"WriteWord", {"-ww", "5", "0x1234"}, " @  Updating checksum...Done.\n @  Word 0x5 = 0x1234\n",
     " @  Word 0x5 = ", 5},
    {"ClearBits", {"-cb", "10", "0x4000"}, " @  Updating checksum...Done.\n @  Word 0xA = 0x0020\n",
     " @  Word 0xA = ", 10},
    {"BootDisable", {"-bd"}, "\n @   Disabling Boot ROM...Done.\n", "Failed.\n"},
    {"WolDisable", {"-woldisable"}, "\n @   Disabling WOL bit...Done.\n", "Failed.\n"},
};

struct Fault {
  const char* name;
  sim::EepromFaults faults;
  const char* message;    // what eeprom_write_word prints for each failed word
  int detected_words = 64;  // the size discovery detects
};

// A data-out line stuck low answers the size detection at once, as a part of
// two words: the word commands' words lie past it, and are refused.
const Fault kFaults[] = {
    {"NeverPrograms", {.bits_never_program = true}, "Error: Writing EEPROM addr "},
    {"NeverReady", {.never_ready = true}, "EEPROM Command timed out."},
    {"DataOutStuckLow", {.data_out_stuck_low = true}, "EEPROM Command timed out.", 2},
    {"IgnoresEwen", {.ignores_ewen = true}, "Error: Writing EEPROM addr "},
};

enum class Placement { kAlone, kFailingFirst, kFailingLast };

struct Setup {
  const char* name;
  Placement placement;
  int faulty;  // adapter number, from 1
  int good;    // 0: no good adapter in the run
};

const Setup kSetups[] = {
    {"Alone", Placement::kAlone, 2, 0},
    {"FailingFirst", Placement::kFailingFirst, 1, 2},
    {"FailingLast", Placement::kFailingLast, 2, 1},
};

// Two 64-word family A adapters, so a part that times out on every word still
// runs quickly.
sim::MachineConfig two_small_adapters() {
  return bench_of({sample_adapter(3, 0x2F11, 64, 1), sample_adapter(4, 0x2F11, 64, 2)});
}

// A failing case is named by its parts, not shown as bytes.
void PrintTo(const Operation& o, std::ostream* os) { *os << o.name; }
void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }
void PrintTo(const Setup& s, std::ostream* os) { *os << s.name; }

using FaultyCase = std::tuple<Operation, Fault, Setup>;

class FaultyPart : public testing::TestWithParam<FaultyCase> {};

TEST_P(FaultyPart, EndsWithSixAndSaysSo) {
  const auto& [operation, fault, setup] = GetParam();
  ScratchDir dir;
  dir.write("image.txt", counting_image_text(64));
  dir.write("addresses.txt", kAddresses);
  sim::MachineConfig c = two_small_adapters();
  c.adapters[static_cast<size_t>(setup.faulty - 1)].eeprom.faults = fault.faults;
  SimRun sim(dir, c);
  sim.parts_are_sound = false;

  std::vector<std::string> args = operation.args;
  args.push_back(setup.placement == Placement::kAlone ? "-nic=2" : "-nic=1");
  if (setup.placement != Placement::kAlone) args.push_back("-nic=2");

  if (operation.word >= fault.detected_words) {
    const std::vector<uint16_t> good_before = sim.eeprom(static_cast<size_t>(2 - setup.faulty)).words();
    EXPECT_EQ(sim.run(args), 3);
    EXPECT_NE(sim.output().find("ERROR: Bad Parameter!\n"), std::string::npos) << sim.output();
    EXPECT_EQ(sim.eeprom(static_cast<size_t>(2 - setup.faulty)).words(), good_before);
    return;
  }
  EXPECT_EQ(sim.run(args), 6);
  const std::string& out = sim.output();
  EXPECT_NE(out.find(fault.message), std::string::npos) << out;
  EXPECT_NE(out.find(for_adapter(operation.failed, setup.faulty)), std::string::npos) << out;
  EXPECT_EQ(out.find(for_adapter(operation.good, setup.faulty)), std::string::npos) << out;
  if (setup.good != 0) {
    EXPECT_NE(out.find(for_adapter(operation.good, setup.good)), std::string::npos) << out;
    sim::EepromModel& good = sim.eeprom(static_cast<size_t>(setup.good - 1));
    EXPECT_EQ(word_sum(good), 0xBABA);
    EXPECT_EQ(good.violations(), 0u) << good.violation_summary();
  }
  // A part whose data-out line is stuck low answers the size detection at
  // once and is taken for a 2-word part, so an image is cut to that size, and
  // a note says so (naming the file as the command line left it: a plain
  // image file name is upper-cased). Nothing else is noted.
  const bool image_cut = fault.faults.data_out_stuck_low && operation.failed.find("image") != std::string::npos;
  const std::string image_name = operation.args.front() == "-d" ? "image.txt" : "IMAGE.TXT";
  EXPECT_EQ(sim.notes(), image_cut ? for_adapter("\nvornax: adapter @: the image file " + image_name +
                                                     " holds 64 words and this EEPROM 2; words 2 to 63 of the file "
                                                     "were left out.\n",
                                                 setup.faulty)
                                   : "");
}

std::string case_name(const testing::TestParamInfo<FaultyCase>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name + "_" +
         std::get<2>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(EveryWritingOperation, FaultyPart,
                         testing::Combine(testing::ValuesIn(kOperations), testing::ValuesIn(kFaults),
                                          testing::ValuesIn(kSetups)),
                         case_name);

}  // namespace
}  // namespace vornax::test
