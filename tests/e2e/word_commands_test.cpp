// The word, boot-ROM and wake-on-LAN commands run end to end on the simulated
// PC: their screen lines, the EEPROM words they leave and the exit code.
#include <gtest/gtest.h>

#include <tuple>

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
      {"LastWordOfASmallPart", {"-nic=2", "-rw", "0x3F"}, " 2  Word 0x3F = 0xB5B0\n", 0, 1, 0x3F, 0xB5B0, true},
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

// Operands that name no word of the part, are no number, or do not fit a
// word are refused before anything is touched, on parts of either size: the
// protocol keeps only the part's address bits, so word 0x100 of a 256-word
// part would have been word 0, the first MAC word.
struct PartUnderTest {
  const char* name;
  std::vector<std::string> selection;
  const char* size;  // the first word number past the part, as typed
  const char* holds; // how the note gives the part's size
};

struct BadOperand {
  const char* name;
  std::vector<std::string> args;  // "@" stands for the part's first word number past its end
  const char* note;               // "@" as above; "%" stands for how the note gives the size
};

const PartUnderTest kParts[] = {
    {"Words256", {"-nic=1"}, "0x100", "adapter 1's EEPROM, which holds 256 words (0x0 to 0xFF)"},
    {"Words64", {"-nic=2"}, "0x40", "adapter 2's EEPROM, which holds 64 words (0x0 to 0x3F)"},
    {"FamilyB64", {"-device=2F21", "-nic=3"}, "64", "adapter 3's EEPROM, which holds 64 words (0x0 to 0x3F)"},
};

const BadOperand kBadOperands[] = {
    {"WriteAtTheSize", {"-ww", "@", "0x1234"}, "-WW: the word number \"@\" is past the end of %"},
    {"ReadAtTheSize", {"-rw", "@"}, "-RW: the word number \"@\" is past the end of %"},
    {"ReadFarPastCutToWordZero", {"-rw", "0x10000"}, "-RW: the word number \"0x10000\" is past the end of %"},
    {"ClearBitsPastTheEnd", {"-cb", "1000", "1"}, "-CB: the word number \"1000\" is past the end of %"},
    {"NegativeWord", {"-rw", "-5"}, "-RW: the word number \"-5\" is negative"},
    {"WordNotANumber", {"-ww", "zz", "0x5A02"}, "-WW: the word number \"zz\" is not a number"},
    {"ValueNotANumber", {"-ww", "5", "zz"}, "-WW: the value \"zz\" is not a number"},
    {"ValueOver16Bits", {"-ww", "5", "0x12345"}, "-WW: the value \"0x12345\" does not fit in a 16-bit word"},
    {"MaskOver16Bits", {"-sb", "5", "0x10000"}, "-SB: the mask \"0x10000\" does not fit in a 16-bit word"},
};

std::string filled(std::string text, const PartUnderTest& part) {
  for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, part.size);
  for (size_t at; (at = text.find('%')) != std::string::npos;) text.replace(at, 1, part.holds);
  return text;
}

class BadWordOperand : public testing::TestWithParam<std::tuple<BadOperand, PartUnderTest>> {};

TEST_P(BadWordOperand, IsRefusedAndNothingIsWritten) {
  const auto& [operand, part] = GetParam();
  SimRun sim;
  std::vector<std::vector<uint16_t>> before;
  for (size_t i = 0; i < 3; ++i) before.push_back(sim.eeprom(i).words());
  std::vector<std::string> args = part.selection;
  for (const std::string& a : operand.args) args.push_back(filled(a, part));

  EXPECT_EQ(sim.run(args), 3);
  EXPECT_TRUE(ends_with(sim.output(), "\n\nERROR: Bad Parameter!\n")) << sim.output();
  EXPECT_NE(sim.notes().find(filled(operand.note, part)), std::string::npos) << sim.notes();
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(sim.eeprom(i).words(), before[i]) << "adapter " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(OperandsByPartSize, BadWordOperand,
                         testing::Combine(testing::ValuesIn(kBadOperands), testing::ValuesIn(kParts)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// Every adapter's size is checked before the first is worked on: a word that
// only the 256-word part holds leaves that part unchanged too.
TEST(WordCommands, AWordPastAnyAdaptersEndLeavesEveryAdapterUnchanged) {
  SimRun sim;
  const std::vector<uint16_t> before = sim.eeprom(0).words();
  EXPECT_EQ(sim.run({"-all", "-ww", "0x40", "0x1234"}), 3);
  EXPECT_EQ(sim.eeprom(0).words(), before);
  EXPECT_NE(sim.notes().find("adapter 2's EEPROM, which holds 64 words"), std::string::npos) << sim.notes();
  EXPECT_EQ(sim.notes().find("adapter 1"), std::string::npos) << sim.notes();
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
