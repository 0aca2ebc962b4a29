// The Microwire protocol against the simulated part: the command bits the part
// took, what it holds afterwards, what a write reports, and size detection.
#include "eeprom/microwire.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "eeprom/eeprom_rig.h"

namespace vornax {
namespace {

using sim::AdapterFamily;
using sim::EepromFaults;
using sim::EepromViolation;
using test::EepromRig;
using test::part;

// Tests that loop over this run the same protocol through a port register and through a memory
// register.
constexpr AdapterFamily kFamilies[] = {AdapterFamily::A, AdapterFamily::B};

// One string per command, in the order the part took them. A string holds the start bit, two
// opcode bits and the address, and for a write the 16 data bits as well.
std::vector<std::string> command_bits(const sim::EepromModel& m) {
  std::vector<std::string> bits;
  for (const auto& c : m.commands()) bits.push_back(c.bits);
  return bits;
}

// Word i holds base + i, so a value read back tells which address served it: with base 0xB100,
// word 10 holds 0xB10A.
std::vector<uint16_t> counting_words(int n, uint16_t base) {
  std::vector<uint16_t> w(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) w[static_cast<size_t>(i)] = static_cast<uint16_t>(base + i);
  return w;
}

// After a complete operation the part is deselected and idle, saw nothing it
// objects to, and the register's other bits are as they were.
void expect_clean_finish(EepromRig& rig) {
  EXPECT_EQ(rig.model().violations(), 0u) << rig.model().violation_summary();
  EXPECT_EQ(rig.model().state(), sim::EepromState::kIdle) << to_string(rig.model().state());
  // All three lines the host drives must end low; data-out is left out because the part drives it.
  EXPECT_EQ(rig.control_register().written() & (kEeSelect | kEeClock | kEeDataIn), 0u);
  EXPECT_EQ(rig.register_foreign_bits(), rig.foreign_bits());
}

TEST(EepromReadWords, Word0AOf64WordPartSendsReadWithSixAddressBits) {
  for (AdapterFamily family : kFamilies) {
    SCOPED_TRACE(family == AdapterFamily::A ? "family A" : "family B");
    EepromRig rig(family, part(6, counting_words(64, 0xB100)));
    uint16_t out = 0;
    rig.run(eeprom_read_words(rig.device(64), 0x0A, &out, 1));
    EXPECT_EQ(out, 0xB10A);
    // Start bit 1, READ 10, then 001010, which is 0x0A in six bits.
    EXPECT_EQ(command_bits(rig.model()), std::vector<std::string>{"110001010"});
    EXPECT_EQ(rig.model().selected_clocks(), 9u + 16u);  // no clock spent on the leading zero
    expect_clean_finish(rig);
  }
}

TEST(EepromReadWords, ConsecutiveWordsAndAddressesCutToTheirWidth) {
  struct Case {
    int address_bits;
    uint16_t first;
    int16_t count;
    std::vector<uint16_t> addresses;
  };
  // Each address is cut to its low bits: 0xFFFF becomes 0x3F in six bits, and 0x1FE becomes 0xFE
  // in eight. After 0xFFFF the next address comes out as 0x00.
  const Case cases[] = {
      {6, 62, 3, {62, 63, 0}},  // the 7th bit of 64 is dropped
      {6, 0xFFFF, 1, {0x3F}},
      {8, 0xFFFF, 2, {0xFF, 0x00}},
      {8, 0x1FE, 2, {0xFE, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.address_bits << " bits from " << c.first);
    const int words = 1 << c.address_bits;
    EepromRig rig(AdapterFamily::A, part(c.address_bits, counting_words(words, 0x4000)));
    std::vector<uint16_t> out(static_cast<size_t>(c.count));
    rig.run(eeprom_read_words(rig.device(static_cast<int16_t>(words)), c.first, out.data(), c.count));
    // Each word takes a READ command of its own, so the commands must match the addresses one for
    // one. The assertion also guards the indexing below.
    ASSERT_EQ(rig.model().commands().size(), c.addresses.size());
    for (size_t i = 0; i < c.addresses.size(); ++i) {
      EXPECT_EQ(rig.model().commands()[i].op, sim::EepromOp::kRead);
      EXPECT_EQ(rig.model().commands()[i].address, c.addresses[i]);
      EXPECT_EQ(out[i], 0x4000 + c.addresses[i]);
    }
    expect_clean_finish(rig);
  }
}

TEST(EepromReadWords, CountOfZeroOrLessSelectsAndDeselectsOnly) {
  // -32768 is the lowest int16_t, where negating or counting down would overflow the type.
  for (int16_t count : {int16_t{0}, int16_t{-1}, int16_t{-32768}}) {
    EepromRig rig(AdapterFamily::B, part(6));
    // A marker value: the caller's buffer must stay untouched when no word is asked for.
    uint16_t out = 0x5555;
    rig.run(eeprom_read_words(rig.device(64), 0, &out, count));
    EXPECT_EQ(out, 0x5555);
    EXPECT_TRUE(rig.model().commands().empty());
    // The clock pulse that belongs to the end of the operation therefore falls outside select.
    EXPECT_EQ(rig.model().selected_clocks(), 0u);
    EXPECT_GE(rig.control_register().writes(), 3u);  // begin, end and its clock pulse
    expect_clean_finish(rig);
  }
}

// A read has no way to report a fault. With no part the line floats high and gives 0xFFFF, and a
// line stuck low gives 0x0000. The loaded words, 0x1234 upwards, match neither, so the results
// can't have come from the part's contents.
TEST(EepromReadWords, MissingOrStuckPartReadsAsTheLine) {
  EepromFaults absent;
  absent.absent = true;
  EepromFaults stuck;
  stuck.data_out_stuck_low = true;
  for (auto [faults, expected] : {std::pair{absent, 0xFFFF}, std::pair{stuck, 0x0000}}) {
    EepromRig rig(AdapterFamily::A, part(6, counting_words(64, 0x1234), faults));
    uint16_t out[2] = {};
    rig.run(eeprom_read_words(rig.device(64), 0, out, 2));
    EXPECT_EQ(out[0], expected);
    EXPECT_EQ(out[1], expected);
  }
}

TEST(EepromWriteWord, Word3Of256WordPartSendsEnableEraseWriteDisableThenReadsBack) {
  for (AdapterFamily family : kFamilies) {
    SCOPED_TRACE(family == AdapterFamily::A ? "family A" : "family B");
    EepromRig rig(family, part(8, counting_words(256, 0)));
    // Collects address and value of each finished programming cycle, which the command bits alone
    // can't prove.
    std::vector<std::pair<uint16_t, uint16_t>> cycles;
    rig.model().set_on_cycle_complete([&](uint16_t a, uint16_t v) { cycles.emplace_back(a, v); });

    EXPECT_EQ(rig.run(eeprom_write_word(rig.device(256), 3, 0xC35A)).status, EepromWriteStatus::kWritten);

    // In order: EWEN (opcode 00, address starting 11), ERASE (11) of address 3, WRITE (01) of
    // address 3 with 0xC35A as data, EWDS (00, address starting 00), and the read-back READ (10)
    // of address 3.
    EXPECT_EQ(command_bits(rig.model()), (std::vector<std::string>{
                                             "10011000000",
                                             "11100000011",
                                             "10100000011" "1100001101011010",
                                             "10000111100",
                                             "11000000011",
                                         }));
    // The erase completes first and leaves all ones, and only then does the write put the new
    // value in.
    EXPECT_EQ(cycles, (std::vector<std::pair<uint16_t, uint16_t>>{{3, 0xFFFF}, {3, 0xC35A}}));
    EXPECT_EQ(rig.model().word(3), 0xC35A);
    // The neighbours still hold their counting values, so neither cycle reached another address.
    EXPECT_EQ(rig.model().word(2), 2);
    EXPECT_EQ(rig.model().word(4), 4);
    EXPECT_FALSE(rig.model().write_enabled());
    EXPECT_EQ(rig.output(), "");
    expect_clean_finish(rig);
  }
}

TEST(EepromWriteWord, EnableCommandsAndAddressWidthFollowTheSizePassedIn) {
  struct Case {
    int16_t words;
    int address_bits;
    const char* ewen;
    const char* erase;
    const char* ewds;
  };
  // Only 64 words selects six address bits; 128, 256 and even 0 use eight. The eight-bit EWEN and
  // EWDS are the six-bit patterns with two zeros appended: 110000 becomes 11000000, and 001111
  // becomes 00111100.
  const Case cases[] = {
      {64, 6, "100110000", "111000011", "100001111"},
      {128, 8, "10011000000", "11100000011", "10000111100"},
      {256, 8, "10011000000", "11100000011", "10000111100"},
      {0, 8, "10011000000", "11100000011", "10000111100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "words " << c.words);
    EepromRig rig(AdapterFamily::A, part(c.address_bits));
    // 0x0103 is cut to 3 in six bits and in eight, so one check of word 3 serves all the cases.
    EXPECT_EQ(rig.run(eeprom_write_word(rig.device(c.words), 0x0103, 0x0000)).status, EepromWriteStatus::kWritten);
    const auto bits = command_bits(rig.model());
    // Indexes 2 and 4 are the WRITE and the read-back, which are not compared here.
    ASSERT_EQ(bits.size(), 5u);
    EXPECT_EQ(bits[0], c.ewen);
    EXPECT_EQ(bits[1], c.erase);
    EXPECT_EQ(bits[3], c.ewds);
    EXPECT_EQ(rig.model().word(3), 0x0000);
    EXPECT_EQ(rig.output(), "");
    expect_clean_finish(rig);
  }
}

TEST(EepromWriteWord, ReadyTimeOutStopsTheWriteAtOnce) {
  struct Case {
    const char* name;
    bool never_ready;
    uint64_t program_time_ns;
  };
  // The bound is 100,000 ticks of 838 ns, or 83.8 ms. The first part would finish in 2 ms but
  // never shows it; the second needs 200 ms and so outlasts the bound.
  const Case cases[] = {
      {"never ready", true, 2'000'000},
      {"slower than the 100,000-tick bound", false, 200'000'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto config = part(8, counting_words(256, 0x0100));
    config.faults.never_ready = c.never_ready;
    config.program_time_ns = c.program_time_ns;
    EepromRig rig(AdapterFamily::B, config);
    const uint64_t start = rig.clock().now_ns();

    const WordWrite write = rig.run(eeprom_write_word(rig.device(256), 7, 0xBEEF));

    EXPECT_EQ(write.status, EepromWriteStatus::kTimedOut);
    EXPECT_EQ(write.address, 7);
    EXPECT_EQ(write.value, 0xBEEF);
    EXPECT_EQ(rig.output(), "");  // the caller says what happened
    // EWEN and ERASE only: no WRITE, no EWDS, no end, no read-back.
    EXPECT_EQ(command_bits(rig.model()), (std::vector<std::string>{"10011000000", "11100000111"}));
    // Two commands of 11 bits each. Polling for ready adds no clocks, however long it lasts.
    EXPECT_EQ(rig.model().selected_clocks(), 22u);
    EXPECT_NE(rig.control_register().written() & kEeSelect, 0u);  // left selected
    // EWDS was never sent, so the part still accepts writes after a time-out.
    EXPECT_TRUE(rig.model().write_enabled());
    // Only the new value is ruled out, because the erase may already have changed the word from
    // 0x0107.
    EXPECT_NE(rig.model().word(7), 0xBEEF);
    EXPECT_GE(rig.clock().now_ns() - start, 100'000ull * 838);
    // The usual finish check would fail here, since select is still high; only the part's
    // objections are checked.
    EXPECT_EQ(rig.model().violations(), 0u) << rig.model().violation_summary();
  }
}

TEST(EepromWriteWord, SlowPartWithinTheBoundStillWrites) {
  auto config = part(6);
  config.program_time_ns = 40'000'000;  // 40 ms per cycle; the bound is about 84 ms
  EepromRig rig(AdapterFamily::A, config);
  EXPECT_EQ(rig.run(eeprom_write_word(rig.device(64), 0x21, 0x0F0F)).status, EepromWriteStatus::kWritten);
  EXPECT_EQ(rig.model().word(0x21), 0x0F0F);
  EXPECT_EQ(rig.output(), "");
  expect_clean_finish(rig);
}

// Both faults let the ready polls succeed, so the failure comes to light only in the read-back.
// One part runs its cycles without changing any bit, the other stays write-protected.
TEST(EepromWriteWord, ReadBackMismatchIsAVerifyFailureOfThatWord) {
  EepromFaults never_programs;
  never_programs.bits_never_program = true;
  EepromFaults no_ewen;
  no_ewen.ignores_ewen = true;
  for (const auto& faults : {never_programs, no_ewen}) {
    EepromRig rig(AdapterFamily::A, part(6, counting_words(64, 0x7700), faults));
    const WordWrite write = rig.run(eeprom_write_word(rig.device(64), 10, 0x1234));
    EXPECT_EQ(write.status, EepromWriteStatus::kVerifyFailed);
    EXPECT_EQ(write.address, 10);
    EXPECT_EQ(rig.output(), "");
    // The old content, 0x7700 + 10, is still there.
    EXPECT_EQ(rig.model().word(10), 0x770A);
    EXPECT_EQ(rig.model().commands().size(), 5u);  // the whole sequence went out
    // A part that ignored EWEN objects twice, once to the ERASE and once to the WRITE.
    EXPECT_EQ(rig.model().violations(EepromViolation::kWriteWhileDisabled),
              faults.ignores_ewen ? 2u : 0u);
  }
}

// Virtual time is set by the waits, not by the accesses: with accesses made
// nearly free, a word read of a 64-word part lasts its 131 ticks (9 bits sent
// at 5 ticks, 16 read at 2, a 50-tick select pulse, 4 ticks to end), and a
// write adds two programming cycles, each seen by the first 10-tick poll after
// the part's 2 ms have passed since select fell.
TEST(EepromTiming, LineTimingComesFromTheWaits) {
  constexpr uint64_t kTick = 838;
  constexpr uint64_t kReadTicks = 9 * 5 + 16 * 2 + 50 + 4;
  // 2,000,000 ns is 2386 whole ticks. Taking off the fixed 150 leaves 2236, which rounds up to
  // 2240 in steps of 10, so ready is seen at tick 2390. The 2,000,000 must agree with the part's
  // default programming time, as the rig below doesn't set one.
  constexpr uint64_t kCycleSeenTicks = 150 + 10 * ((2'000'000 / kTick - 150 + 9) / 10);
  // In order: EWEN, select pulse, ERASE, its cycle, pulse, WRITE with 25 bits, its cycle, pulse,
  // EWDS, end and the read-back. That is 5325 ticks, about 4.46 ms.
  constexpr uint64_t kWriteTicks = 9 * 5 + 50 + 9 * 5 + kCycleSeenTicks + 50 + 25 * 5 +
                                   kCycleSeenTicks + 50 + 9 * 5 + 4 + kReadTicks;
  for (AdapterFamily family : kFamilies) {
    EepromRig rig(family, part(6));
    rig.bus().set_costs({.port_ns = 1, .memory_ns = 1, .spin_ns = 8192});
    uint64_t start = rig.clock().now_ns();
    uint16_t out = 0;
    rig.run(eeprom_read_words(rig.device(64), 0, &out, 1));
    // 200 ns is less than a quarter of a tick, so a single tick too many or too few in the read
    // fails.
    EXPECT_NEAR(static_cast<double>(rig.clock().now_ns() - start), kReadTicks * kTick, 200);
    // Taken again so that the write is measured without the read before it.
    start = rig.clock().now_ns();
    EXPECT_EQ(rig.run(eeprom_write_word(rig.device(64), 1, 0x0001)).status, EepromWriteStatus::kWritten);
    EXPECT_NEAR(static_cast<double>(rig.clock().now_ns() - start), kWriteTicks * kTick, 2 * kTick);
    expect_clean_finish(rig);
  }
}

// Detection sends address bits until data-out goes low, and n bits mean 2^n words. Six bits give
// 64. A line that floats high never goes low, so the search gives up after nine bits and reports
// 0. A line stuck low ends it after one bit and gives 2.
TEST(EepromDetectSize, AddressBitsUntilTheLeadingZero) {
  EepromFaults absent;
  absent.absent = true;
  EepromFaults stuck;
  stuck.data_out_stuck_low = true;
  struct Case {
    const char* name;
    int address_bits;
    EepromFaults faults;
    int16_t size;
    uint64_t address_clocks;
  };
  const Case cases[] = {
      {"6 address bits", 6, {}, 64, 6},
      {"7 address bits", 7, {}, 128, 7},
      {"8 address bits", 8, {}, 256, 8},
      {"data-out floats high", 6, absent, 0, 9},
      {"data-out stuck low", 6, stuck, 2, 1},
  };
  for (AdapterFamily family : kFamilies) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (family == AdapterFamily::A ? " A" : " B"));
      // Word 0 is 0x8000, so its first data bit is a one and can't be taken for the leading zero
      // that ends the address.
      EepromRig rig(family, part(c.address_bits, counting_words(1 << c.address_bits, 0x8000), c.faults));
      // The size handed in is 0, as it isn't known yet; the result must come from the part's
      // answer alone.
      EXPECT_EQ(rig.run(eeprom_detect_size(rig.device(0))), c.size);
      // Start bit and READ, the address clocks, then 16 data clocks.
      EXPECT_EQ(rig.model().selected_clocks(), 3 + c.address_clocks + 16);
      expect_clean_finish(rig);
    }
  }
}

}  // namespace
}  // namespace vornax
