// Selections that work on no adapter end with 2 and say which slot and why;
// a slot named with -nic= that is skipped beside adapters worked on counts as
// a failure in its place; a run that asks for no operation, or selects with
// -all across both families, ends as it always did.
#include <gtest/gtest.h>

#include "e2e/sim_run.h"
#include "tests/support/case_name.h"

namespace vornax::test {
namespace {

struct SelectionCase {
  const char* name;
  std::vector<std::string> args;
  int code;
  std::vector<std::string> notes;  // each must appear; none at all when empty
  uint16_t word_0a_of_adapter_1;   // the configuration word, which -bd changes
};

constexpr uint16_t kConfigWord = 0x4020;   // adapter 1's word 0x0A as the bench holds it
constexpr uint16_t kBootRomOff = 0x4820;

void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.name; }

class Selection : public testing::TestWithParam<SelectionCase> {};

TEST_P(Selection, EndsWithItsCodeAndSaysWhy) {
  const SelectionCase& c = GetParam();
  SimRun sim;
  EXPECT_EQ(sim.run(c.args), c.code) << sim.output();
  if (c.notes.empty()) {
    EXPECT_EQ(sim.notes(), "");
  }
  for (const std::string& note : c.notes) EXPECT_NE(sim.notes().find(note), std::string::npos) << sim.notes();
  EXPECT_EQ(sim.eeprom(0).word(0x0A), c.word_0a_of_adapter_1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Selection,
    testing::Values(
        // Work on nothing: 2, and each slot's reason.
        SelectionCase{"EmptySlot", {"-nic=5", "-ww", "5", "1"}, 2,
                      {"vornax: adapter 5 not worked on: there is no such adapter; the listing shows adapters 1 "
                       "to 3.\n"},
                      kConfigWord},
        SelectionCase{"OtherDevice", {"-nic=3", "-rw", "0x0A"}, 2,
                      {"vornax: adapter 3 not worked on: its device ID is 2F21 and the run works on 2F11 adapters; "
                       "give -device=2F21 to work on it.\n"},
                      kConfigWord},
        SelectionCase{"FamilyAWithFamilyBChosen", {"-device=2F21", "-nic=1", "-bd"}, 2,
                      {"adapter 1 not worked on: its device ID is 2F11 and the run works on 2F21 adapters; give "
                       "-device=2F11"},
                      kConfigWord},
        SelectionCase{"NothingSelected", {"-rw", "3"}, 2,
                      {"vornax: no adapter selected, so nothing was done; choose one with -nic=N (1 to 3) or all "
                       "with -all.\n"},
                      kConfigWord},
        SelectionCase{"AllOfADeviceNoneHas", {"-all", "-device=2F22", "-bd"}, 2,
                      {"adapter 1 not worked on", "adapter 2 not worked on",
                       "adapter 3 not worked on: its device ID is 2F21 and the run works on 2F22 adapters; give "
                       "-device=2F21"},
                      kConfigWord},
        // A named slot skipped beside an adapter worked on: that one is done,
        // the run says which was not and ends with 2.
        SelectionCase{"NamedOtherDeviceBesideAWorkedOne", {"-nic=1", "-nic=3", "-bd"}, 2,
                      {"adapter 3 not worked on"}, kBootRomOff},
        SelectionCase{"NamedOverAll", {"-all", "-nic=3", "-bd"}, 2, {"adapter 3 not worked on"}, kBootRomOff},
        SelectionCase{"NamedEmptySlotBesideAWorkedOne", {"-nic=1", "-nic=8", "-bd"}, 2,
                      {"adapter 8 not worked on: there is no such adapter"}, kBootRomOff},
        // As always: -all passes over the other family quietly, and a run that
        // asks for no operation touches nothing and ends with 0.
        SelectionCase{"AllAcrossBothFamilies", {"-all", "-bd"}, 0, {}, kBootRomOff},
        SelectionCase{"SlotAlone", {"-nic=1"}, 0, {}, kConfigWord},
        SelectionCase{"EmptySlotAlone", {"-nic=5"}, 0, {}, kConfigWord},
        SelectionCase{"OverrideHelp", {"-?!"}, 0, {}, kConfigWord},
        SelectionCase{"ListingOnly", {}, 0, {}, kConfigWord}),
    CaseName{});

// The skip of a named slot and the failure of an adapter count in slot order:
// the later one decides the exit code, as between two failing adapters.
TEST(Selection, TheLaterOfASkippedNamedSlotAndAFailureDecides) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int code;
  };
  for (const Case& c : {Case{"FailureThenSkip", {"-nic=1", "-nic=3", "-bd"}, 2},
                        Case{"SkipThenFailure", {"-device=2F21", "-nic=1", "-nic=3", "-bd"}, 6}}) {
    SCOPED_TRACE(c.name);
    sim::MachineConfig config = sample_bench();
    for (sim::AdapterConfig& a : config.adapters) a.eeprom.faults.bits_never_program = true;
    SimRun sim(config);
    sim.parts_are_sound = false;
    EXPECT_EQ(sim.run(c.args), c.code) << sim.output();
  }
}

}  // namespace
}  // namespace vornax::test
