// The word, boot-ROM and wake-on-LAN commands run end to end on the simulated
// PC: their screen lines, the EEPROM words they leave and the exit code.
#include <gtest/gtest.h>

#include "e2e/sim_run.h"

namespace vornax::test {
namespace {

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

struct WordCase {
  const char* name;
  std::vector<std::string> args;
  std::string tail;     // what the screen ends with
  int code;
  size_t adapter;       // which EEPROM to look at
  uint16_t address;
  uint16_t word;        // the word left at address
  bool checksum_right;  // all words sum to 0xBABA afterwards
};

TEST(WordCommands, LinesWordsAndExitCodes) {
  const std::string upd = " 1  Updating checksum...Done.\n";
  const std::vector<WordCase> cases = {
      {"Read", {"-nic=1", "-rw", "0x0A"}, " 1  Word 0xA = 0x4020\n", 0, 0, 0x0A, 0x4020, true},
      {"Write", {"-nic=1", "-ww", "5", "0x1234"}, upd + " 1  Word 0x5 = 0x1234\n", 0, 0, 5, 0x1234, true},
      {"WriteNoChecksum", {"-nic=1", "-NoChkSum", "-ww", "5", "0x1234"}, "\n\n 1  Word 0x5 = 0x1234\n", 0, 0, 5,
       0x1234, false},
      {"ClearBits", {"-nic=1", "-cb", "10", "0x4000"}, upd + " 1  Word 0xA = 0x0020\n", 0, 0, 0x0A, 0x0020, true},
      {"SetBits", {"-nic=2", "-sb", "012", "0x0800"}, " 2  Updating checksum...Done.\n 2  Word 0xA = 0x4820\n", 0, 1,
       0x0A, 0x4820, true},
      {"WriteThenClear",
       {"-nic=1", "-ww", "5", "0x00FF", "-cb", "5", "0x000F"},
       upd + " 1  Word 0x5 = 0x00FF\n" + upd + " 1  Word 0x5 = 0x00F0\n", 0, 0, 5, 0x00F0, true},
      {"BootDisable", {"-nic=1", "-bd"}, "\n 1   Disabling Boot ROM...Done.\n", 0, 0, 0x0A, 0x4820, true},
      {"BootEnableWins", {"-nic=1", "-bd", "-be"}, "\n 1   Enabling Boot ROM...Done.\n", 0, 0, 0x0A, 0x4020, true},
      {"WolDisable", {"-nic=1", "-woldisable"}, "\n 1   Disabling WOL bit...Done.\n", 0, 0, 0x0A, 0x4000, true},
      {"WolEnable", {"-nic=1", "-wole"}, "\n 1   Enabling WOL bit...Done.\n", 0, 0, 0x0A, 0x4020, true},
      {"FamilyB", {"-device=2F21", "-nic=3", "-ww", "5", "7"}, " 3  Updating checksum...Done.\n 3  Word 0x5 = 0x0007\n",
       0, 2, 5, 0x0007, true},
      {"OtherDeviceSkipped", {"-nic=3", "-ww", "5", "1"}, "\n\n", 0, 2, 5, 0x0000, true},
      {"EmptySlotSkipped", {"-nic=5", "-ww", "5", "1"}, "\n\n", 0, 0, 5, 0x0000, true},
  };
  for (const WordCase& c : cases) {
    SCOPED_TRACE(c.name);
    SimRun sim;
    EXPECT_EQ(sim.run(c.args), c.code);
    EXPECT_TRUE(ends_with(sim.output(), c.tail)) << sim.output();
    EXPECT_EQ(sim.eeprom(c.adapter).word(c.address), c.word);
    EXPECT_EQ(word_sum(sim.eeprom(c.adapter)) == 0xBABA, c.checksum_right);
  }
}

// Writing the checksum word itself: the update then recomputes it from the
// other words, so the word read back differs from the one written: result 6.
TEST(WordCommands, ChecksumWordOverwrittenByTheUpdateReadsBackDifferently) {
  SimRun sim;
  EXPECT_EQ(sim.run({"-device=2F21", "-nic=3", "-ww", "63", "7"}), 6);
  EXPECT_EQ(word_sum(sim.eeprom(2)), 0xBABA);
}

TEST(WordCommands, FailedVerificationGivesSixAndTheWordLineShowsWhatIsThere) {
  sim::MachineConfig c = sample_bench();
  c.adapters[0].eeprom.faults.bits_never_program = true;
  SimRun sim(c);
  EXPECT_EQ(sim.run({"-nic=1", "-nochksum", "-ww", "5", "0x1234"}), 6);
  EXPECT_TRUE(ends_with(sim.output(), "Error: Writing EEPROM addr 05 failed. 1  Word 0x5 = 0x0000\n"))
      << sim.output();
}

// A failed operation stops neither later operations nor later adapters, and a
// later success does not hide it from the exit code.
TEST(WordCommands, AFailureOnEitherAdapterEndsTheRunWithIt) {
  for (size_t faulty : {0u, 1u}) {
    SCOPED_TRACE(faulty);
    sim::MachineConfig c = sample_bench();
    c.adapters[faulty].eeprom.faults.bits_never_program = true;
    SimRun sim(c);
    EXPECT_EQ(sim.run({"-all", "-nochksum", "-ww", "5", "0x1234"}), 6);
    EXPECT_EQ(sim.eeprom(1 - faulty).word(5), 0x1234);
  }
}

TEST(WordCommands, NoAdapterEndsWithTenBeforeTheCommandLine) {
  sim::MachineConfig c = sample_bench();
  c.adapters.clear();
  SimRun sim(c);
  EXPECT_EQ(sim.run({"-?"}), 10);
  EXPECT_EQ(sim.output(),
            "\n[VORNAX ver 3.15] - Quenrix PCI NIC EEPROM Utility\nCopyright (c) 2026 The VORNAX developers\n"
            "\n\nERROR: No NIC Found in System.");
}

}  // namespace
}  // namespace vornax::test
