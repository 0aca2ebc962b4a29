// The simulated serial EEPROM and its control register, driven line by line:
// read-out timing, the programming cycle and its status, the violations it
// counts, its faults, and the register bits that are not the part's.
#include "sim/eeprom_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "sim/eeprom_register.h"

namespace vornax::sim {
namespace {

constexpr uint64_t kStepNs = 1000;  // between two line changes: well above the part's minimum

// Drives the part's lines by hand, one change per step of virtual time.
struct LineDriver {
  explicit LineDriver(EepromConfig config) : part(clock, std::move(config)) {}

  // Time advances before the lines move, so a change takes effect exactly at the clock's current
  // time when this returns. Tests rely on that to note when a cycle began.
  void set(bool cs, bool sk, bool di) {
    clock.advance(kStepNs);
    part.set_lines(cs, sk, di);
  }
  void select() { set(true, false, false); }
  void deselect() { set(false, false, false); }
  // Data-in is set while the clock is low and held through the rise and fall, since moving it
  // while the clock is high is a violation. Each bit takes three steps, and select stays high
  // afterwards so that a command can be sent in pieces.
  void send(const std::string& bits) {
    for (char b : bits) {
      const bool di = b == '1';
      set(true, false, di);
      set(true, true, di);
      set(true, false, di);
    }
  }
  // Each rising edge brings out the next bit, which is sampled while the clock is still high. The
  // leading zero must already have passed with the last address bit, or the word would come out
  // shifted by one.
  uint16_t clock_in16() {
    uint16_t w = 0;
    for (int i = 0; i < 16; ++i) {
      set(true, true, false);
      w = static_cast<uint16_t>((w << 1) | (part.data_out() ? 1 : 0));
      set(true, false, false);
    }
    return w;
  }

  // Declared before the part because members are built in declaration order and the part's
  // constructor takes the clock.
  VirtualClock clock;
  EepromModel part;
};

EepromConfig six_bits(std::vector<uint16_t> words = {}) {
  EepromConfig c;
  c.address_bits = 6;
  c.words = std::move(words);
  c.program_time_ns = 2'000'000;
  return c;
}

TEST(EepromModel, ReadGivesLeadingZeroThenWordsMostSignificantBitFirst) {
  std::vector<uint16_t> words(64, 0);
  words[5] = 0xA5C3;
  words[6] = 0x8001;
  LineDriver d(six_bits(words));
  d.select();
  // Start bit 1, opcode 10 and the first five bits of address 000101. The final 1 is sent
  // separately so that the output can be checked on both sides of it.
  d.send("11000010");
  EXPECT_TRUE(d.part.data_out());  // not driving yet: the pull-up
  d.send("1");
  EXPECT_FALSE(d.part.data_out());  // leading zero as the last address bit is taken
  EXPECT_EQ(d.clock_in16(), 0xA5C3);
  EXPECT_EQ(d.clock_in16(), 0x8001);  // sequential read goes on
  d.deselect();
  EXPECT_TRUE(d.part.data_out());
  EXPECT_EQ(d.part.state(), EepromState::kIdle);
  EXPECT_EQ(d.part.violations(), 0u) << d.part.violation_summary();
}

TEST(EepromModel, ProgrammingCycleStartsAtDeselectAndShowsBusyThenReady) {
  LineDriver d(six_bits(std::vector<uint16_t>(64, 0x1234)));
  std::vector<std::pair<uint16_t, uint16_t>> completed;
  d.part.set_on_cycle_complete([&](uint16_t a, uint16_t v) { completed.emplace_back(a, v); });

  d.select();
  d.send("100110000");  // EWEN
  d.deselect();
  d.select();
  d.send("111000101");  // ERASE word 5
  // The command is complete, but the contents stay as they were until select falls; that edge
  // starts the cycle.
  EXPECT_EQ(d.part.state(), EepromState::kArmed);
  EXPECT_EQ(d.part.word(5), 0x1234);
  d.deselect();
  // Select fell at this very instant, so the cycle must end at exactly this time plus 2,000,000
  // ns.
  const uint64_t cycle_start = d.clock.now_ns();
  EXPECT_TRUE(d.part.data_out());  // deselected: not driving
  d.select();
  EXPECT_FALSE(d.part.data_out());  // busy
  EXPECT_EQ(d.part.state(), EepromState::kProgramming);
  // The select above used one step, so this stops at 1,999,000 ns, one step before the end. The
  // next advance lands exactly on it.
  d.clock.advance(2'000'000 - 2 * kStepNs);
  EXPECT_FALSE(d.part.data_out());
  EXPECT_TRUE(completed.empty());
  d.clock.advance(kStepNs);
  EXPECT_TRUE(d.part.data_out());  // ready
  EXPECT_EQ(d.part.data_out_changed_ns(), cycle_start + 2'000'000);
  EXPECT_EQ(completed, (std::vector<std::pair<uint16_t, uint16_t>>{{5, 0xFFFF}}));
  EXPECT_EQ(d.part.word(5), 0xFFFF);

  // A cycle that ends while deselected shows ready at the next select; a start
  // bit ends the status.
  d.send("101000101" "0000111100001111");  // WRITE word 5
  // The WRITE was sent without a new select, its start bit ending the ready status. The 3 ms wait
  // then outlasts the 2 ms cycle with the part deselected.
  d.deselect();
  d.clock.advance(3'000'000);
  EXPECT_EQ(d.part.word(5), 0x0F0F);
  d.select();
  EXPECT_EQ(d.part.state(), EepromState::kReady);
  EXPECT_TRUE(d.part.data_out());
  d.send("1");
  EXPECT_EQ(d.part.state(), EepromState::kOpcode);
  d.send("00001111");  // EWDS
  d.deselect();
  EXPECT_FALSE(d.part.write_enabled());
  // ERASE and WRITE each start a cycle; EWEN and EWDS do not.
  EXPECT_EQ(d.part.cycles_started(), 2u);
  EXPECT_EQ(d.part.violations(), 0u) << d.part.violation_summary();
}

TEST(EepromModel, WholeArrayEraseAndWrite) {
  LineDriver d(six_bits(std::vector<uint16_t>(64, 0)));
  int completed = 0;
  d.part.set_on_cycle_complete([&](uint16_t, uint16_t) { ++completed; });
  d.select();
  // One EWEN covers both array commands below, as writing stays enabled until an EWDS.
  d.send("100110000");  // EWEN
  d.deselect();
  d.select();
  d.send("100010000" "0101010110101010");  // WRAL 0x55AA
  d.deselect();
  d.clock.advance(2'000'000);
  EXPECT_EQ(d.part.words(), std::vector<uint16_t>(64, 0x55AA));
  d.select();
  d.send("100100000");  // ERAL
  d.deselect();
  d.clock.advance(2'000'000);
  EXPECT_EQ(d.part.words(), std::vector<uint16_t>(64, 0xFFFF));
  // The callback runs once per word, not once per cycle: 64 words for WRAL and 64 for ERAL.
  EXPECT_EQ(completed, 128);
  EXPECT_EQ(d.part.violations(), 0u) << d.part.violation_summary();
}

TEST(EepromModel, CountsProtocolViolations) {
  struct Case {
    const char* name;
    EepromViolation kind;
    std::function<void(LineDriver&)> run;
  };
  // Each sequence is built to break one rule and no other, since the loop below also requires the
  // total count to be 1.
  const Case cases[] = {
      {"clock while deselected with data", EepromViolation::kClockDeselectedWithData,
       [](LineDriver& d) {
         d.set(false, false, true);
         d.set(false, true, true);
       }},
      {"write before EWEN", EepromViolation::kWriteWhileDisabled,
       [](LineDriver& d) {
         d.select();
         d.send("101000011" "0000000000000000");
         d.deselect();
       }},
      {"write after EWDS", EepromViolation::kWriteWhileDisabled,
       [](LineDriver& d) {
         d.select();
         d.send("100110000");
         d.deselect();
         d.select();
         d.send("100001111");
         d.deselect();
         d.select();
         d.send("111000011");
         d.deselect();
       }},
      {"command while programming", EepromViolation::kCommandWhileProgramming,
       [](LineDriver& d) {
         d.select();
         d.send("100110000");
         d.deselect();
         d.select();
         d.send("111000011");
         d.deselect();
         d.select();
         // This start bit ends 4 microseconds into the 2 ms cycle, so the erase of word 3 is still
         // pending and the contents check below still finds zeros.
         d.send("1");
       }},
      {"select falls mid-command", EepromViolation::kCommandCutShort,
       [](LineDriver& d) {
         d.select();
         d.send("1100");
         d.deselect();
       }},
      {"clock after a finished command", EepromViolation::kClockAfterCommand,
       [](LineDriver& d) {
         d.select();
         d.send("100110000" "0");
       }},
      {"data-in moves while the clock is high", EepromViolation::kDataChangeWhileClockHigh,
       [](LineDriver& d) {
         d.select();
         // Data-in is low at this rise, so no start bit is taken and the later deselect-free
         // ending adds no second violation.
         d.set(true, true, false);
         d.set(true, true, true);
       }},
      {"clock half too short", EepromViolation::kClockTooFast,
       [](LineDriver& d) {
         d.select();
         d.set(true, true, false);
         // The lines are moved directly here, because set() would add a whole step and make the
         // clock half long enough.
         d.clock.advance(EepromModel::kMinClockHalfNs - 1);
         d.part.set_lines(true, false, false);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineDriver d(six_bits(std::vector<uint16_t>(64, 0)));
    c.run(d);
    EXPECT_EQ(d.part.violations(c.kind), 1u) << d.part.violation_summary();
    EXPECT_EQ(d.part.violations(), 1u) << d.part.violation_summary();
    EXPECT_EQ(d.part.words(), std::vector<uint16_t>(64, 0)) << "nothing may be programmed";
  }
}

TEST(EepromModel, Faults) {
  auto faulty = [](auto set) {
    EepromConfig c = six_bits(std::vector<uint16_t>(64, 0));
    set(c.faults);
    return c;
  };
  // Writes 0xF0F0 to word 3, then selects again before waiting, so that data-out shows the cycle's
  // status. One second is 500 times the programming time, enough to tell a part that is never
  // ready from a slow one.
  auto ewen_then_write = [](LineDriver& d) {
    d.select();
    d.send("100110000");
    d.deselect();
    d.select();
    d.send("101000011" "1111000011110000");
    d.deselect();
    d.select();
    d.clock.advance(1'000'000'000);
  };

  LineDriver never_ready(faulty([](EepromFaults& f) { f.never_ready = true; }));
  ewen_then_write(never_ready);
  EXPECT_FALSE(never_ready.part.data_out());

  LineDriver never_programs(faulty([](EepromFaults& f) { f.bits_never_program = true; }));
  ewen_then_write(never_programs);
  // The part reports ready as if the write had worked, so the fault shows only in the word itself.
  EXPECT_TRUE(never_programs.part.data_out());
  EXPECT_EQ(never_programs.part.word(3), 0);

  LineDriver ignores_ewen(faulty([](EepromFaults& f) { f.ignores_ewen = true; }));
  ewen_then_write(ignores_ewen);
  EXPECT_FALSE(ignores_ewen.part.write_enabled());
  EXPECT_EQ(ignores_ewen.part.word(3), 0);
  EXPECT_EQ(ignores_ewen.part.cycles_started(), 0u);

  LineDriver absent(faulty([](EepromFaults& f) { f.absent = true; }));
  ewen_then_write(absent);
  // With no part driving the line, the pull-up reads as 1, the same level as ready.
  EXPECT_TRUE(absent.part.data_out());
  EXPECT_TRUE(absent.part.commands().empty());

  LineDriver stuck_low(faulty([](EepromFaults& f) { f.data_out_stuck_low = true; }));
  EXPECT_FALSE(stuck_low.part.data_out());
  ewen_then_write(stuck_low);
  EXPECT_FALSE(stuck_low.part.data_out());
  EXPECT_EQ(stuck_low.part.word(3), 0xF0F0);  // the part works; only its output is lost
}

TEST(EepromControlRegister, OtherBitsKeepWhatWasWrittenAndDataOutReadsTheLine) {
  VirtualClock clock;
  EepromConfig c = six_bits();
  c.faults.data_out_stuck_low = true;  // the line reads 0 whatever is written to bit 0x08
  EepromModel part(clock, c);
  EepromControlRegister reg(clock, part);

  // Bit 0x08 is written as 1 but reads back as the stuck line's 0, turning F8 into F0 while the
  // other bits return unchanged.
  reg.mem_write(0, 0xAABBCCF8, 4);
  EXPECT_EQ(reg.mem_read(0, 4), 0xAABBCCF0u);
  // Memory and I/O accesses reach the same register, so the upper bytes AABBCC remain. Of the two
  // bits set, 0x02 raises select, and 0x08 is again hidden by the line on reading.
  reg.io_write(0, 0x0A, 1);  // an 8-bit write replaces the low byte only
  EXPECT_EQ(reg.written(), 0xAABBCC0Au);
  EXPECT_EQ(reg.io_read(0, 1), 0x02u);
  EXPECT_EQ(part.state(), EepromState::kStandby);  // select went high

  // A part without the fault shows the opposite case: bit 0x08 is written as 0 and reads as 1.
  EepromModel floating(clock, six_bits());
  EepromControlRegister reg2(clock, floating);
  reg2.io_write(0, 0x00, 1);
  EXPECT_EQ(reg2.io_read(0, 1), 0x08u);  // not driven: the pull-up
}

}  // namespace
}  // namespace vornax::sim
