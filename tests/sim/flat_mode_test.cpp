// Physical memory through the switch into protected mode, on the simulated
// processor: the A20 step once per run, the state after every access, the
// private descriptor table, and a keyboard controller that never answers.
#include <gtest/gtest.h>

#include <functional>

#include "hw/register_access.h"
#include "sim/memory_block.h"
#include "tests/support/test_machine.h"

namespace vornax {
namespace {

using sim::MachineConfig;
using sim::MemoryBlock;
using test::TestMachine;
using sim::DescriptorTableRegister;
using sim::FlatModeData;

// With A20 closed, bit 20 is forced to zero and an access here would go to 0xFEAF0000, outside the
// block the fixture maps, so a value read back correctly proves that the line is open.
constexpr uint32_t kRegisters = 0xFEBF0000;  // address bit 20 set: needs A20

// A machine with a small block of device memory at kRegisters. The bus is given the block's
// address, so the block must stay where it is while accesses run; the mapping is made in the
// constructor body, once both members exist.
struct Fixture {
  explicit Fixture(MachineConfig config = {}) : t(config) {
    m().bus().map_mem(device.base(), device.last(), &device);
  }
  sim::SimMachine& m() { return t.machine; }
  Platform& p() { return t.platform(); }
  TestMachine t;
  MemoryBlock device{kRegisters, 0x100};
};

TEST(FlatMode, KeyboardControllerIsAddressedAtTheFirstPhysicalAccessOnly) {
  Fixture f;
  port_out8(f.p(), 0x80, 0);  // port traffic needs no A20
  EXPECT_EQ(f.m().kbc().accesses(), 0u);

  phys_write32(f.p(), kRegisters, 0x11223344);
  // The count is taken after the first access and compared again after a further read and write.
  // Equality there shows that the A20 step is not repeated, whatever number of controller accesses
  // it took.
  const uint64_t after_first = f.m().kbc().accesses();
  EXPECT_GT(after_first, 0u);
  EXPECT_EQ(f.m().kbc().output_port(), 0xDF);
  EXPECT_EQ(f.m().flat_memory().data().a20_done, 1);

  EXPECT_EQ(phys_read32(f.p(), kRegisters), 0x11223344u);  // reached with A20 open
  phys_write8(f.p(), kRegisters + 4, 0x55);
  EXPECT_EQ(f.m().kbc().accesses(), after_first);
  EXPECT_EQ(f.m().violations(), 0u) << ::testing::PrintToString(f.m().violation_messages());
}

// The writes come first because each read expects the value an earlier step stored at the same
// offset.
TEST(FlatMode, EveryAccessLeavesInterruptsOnGdtrAsFoundAndRealMode) {
  Fixture f;
  sim::SimCpu& cpu = f.m().cpu();
  const DescriptorTableRegister found = cpu.gdtr();
  struct Step {
    const char* what;
    std::function<void(Platform&)> access;
  } steps[] = {
      {"write8", [](Platform& p) { phys_write8(p, kRegisters + 1, 0xAB); }},
      {"write16", [](Platform& p) { phys_write16(p, kRegisters + 2, 0xCDEF); }},
      {"write32", [](Platform& p) { phys_write32(p, kRegisters + 4, 0x01234567); }},
      {"read8", [](Platform& p) { EXPECT_EQ(phys_read8(p, kRegisters + 1), 0xAB); }},
      {"read16", [](Platform& p) { EXPECT_EQ(phys_read16(p, kRegisters + 2), 0xCDEF); }},
      {"read32", [](Platform& p) { EXPECT_EQ(phys_read32(p, kRegisters + 4), 0x01234567u); }},
      {"reg_read 8-bit", [](Platform& p) { EXPECT_EQ(reg_read(p, kRegisters + 1, 0x0101), 0xABu); }},
  };
  // Flips after each step, so the second, fourth and sixth accesses start with interrupts off. An
  // access ends with them on either way; it does not restore the caller's setting.
  bool caller_disabled = false;
  for (const Step& s : steps) {
    if (caller_disabled) cpu.cli();  // interrupts come back on regardless
    s.access(f.p());
    EXPECT_TRUE(cpu.interrupts_enabled()) << s.what;
    EXPECT_EQ(cpu.gdtr(), found) << s.what;
    EXPECT_FALSE(cpu.protected_mode()) << s.what;
    // FS keeps its flat limit after the return to real mode, since the processor holds the limit
    // in the segment's hidden part until FS is loaded again.
    EXPECT_TRUE(cpu.fs_is_flat()) << s.what;
    caller_disabled = !caller_disabled;
  }
  // Seven steps, seven switches: each access enters protected mode anew, even though FS is still
  // flat from the one before.
  EXPECT_EQ(cpu.switches_to_protected_mode(), 7u);
  EXPECT_EQ(cpu.fs_accesses(), 7u);
  EXPECT_EQ(f.m().violations(), 0u) << ::testing::PrintToString(f.m().violation_messages());
}

TEST(FlatMode, LoadsItsOwnTwoDescriptorTableFromTheDataSegment) {
  Fixture f;
  // The value read does not matter; the access is made only so that the descriptor table is built
  // and loaded.
  phys_read8(f.p(), kRegisters);

  const FlatModeData& data = f.m().flat_memory().data();
  // A real-mode segment counts in units of 16 bytes, while the GDTR needs a linear address. Its
  // limit is the offset of the last byte: two descriptors of 8 bytes give 2 x 8 - 1 = 15. Selector
  // 8, expected in FS below, is the second of them.
  const uint32_t base = sim::SimMachine::kProgramDataSegment * 16 + sim::SimMachine::kFlatModeDataOffset;
  EXPECT_EQ(data.flat_gdtr, (DescriptorTableRegister{15, base}));
  EXPECT_EQ(data.saved_gdtr, sim::SimCpu::kBiosGdtr);
  const uint8_t expected[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x92, 0xCF, 0x00};
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(f.m().low_memory().at(base + i), expected[i]) << "byte " << i;
  EXPECT_EQ(f.m().cpu().fs(), (sim::SegmentCache{8, 0, 0xFFFFFFFF, 0x92, true}));
}

TEST(FlatMode, StuckKeyboardControllerCostsBoundedPollsOnceAndTheAccessGoesOn) {
  MachineConfig config;
  config.kbc_stuck = true;
  Fixture f(config);
  sim::MemoryBlock& low = f.m().low_memory();

  phys_write8(f.p(), 0x00100600, 0x77);

  // Three waits of 11 x 65536 polls, each poll paused by one timer reading.
  constexpr uint64_t kPollsPerWait = 11 * 65536;
  // 11 x 65536 is 720,896 polls a wait, so 2,162,688 in all. Equal counts of status reads and
  // timer latches show one pause for each poll.
  EXPECT_EQ(f.m().kbc().status_reads(), 3 * kPollsPerWait);
  EXPECT_EQ(f.m().pit().latches(), 3 * kPollsPerWait);
  // A20 never opened: the byte wrapped to 0x00600.
  EXPECT_EQ(low.at(0x600), 0x77);
  EXPECT_TRUE(f.m().cpu().interrupts_enabled());

  // The poll count must not move: a failed A20 step also counts as done, so the long wait is paid
  // once per run.
  phys_write8(f.p(), 0x00100601, 0x78);  // no second attempt
  EXPECT_EQ(f.m().kbc().status_reads(), 3 * kPollsPerWait);
}

// With kFamilyAAccess the address 0xE00E is an I/O port, so neither A20 nor flat memory is needed
// and the descriptor table stays the BIOS's.
TEST(FlatMode, PortOnlyRunTouchesNeitherKeyboardControllerNorProcessorMode) {
  Fixture f;
  reg_write(f.p(), 0xE00E, 0x06, kFamilyAAccess);
  reg_read(f.p(), 0xE00E, kFamilyAAccess);
  EXPECT_EQ(f.m().kbc().accesses(), 0u);
  EXPECT_EQ(f.m().cpu().switches_to_protected_mode(), 0u);
  EXPECT_EQ(f.m().cpu().gdtr(), sim::SimCpu::kBiosGdtr);
}

}  // namespace
}  // namespace vornax
