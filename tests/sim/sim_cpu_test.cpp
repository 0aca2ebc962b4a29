// The simulated processor: FS misuse faults as a real processor would, the
// A20 gate on its addresses, and the risky switch sequences it counts.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "sim/memory_block.h"
#include "sim/sim_cpu.h"
#include "sim/sim_fault.h"

namespace vornax::sim {
namespace {

using Descriptor = std::array<uint8_t, 8>;
// Limit 0xFFFFF in 4 KiB units from base 0 gives the cached limit 0xFFFFFFFF expected below. The
// bad descriptors in the fault cases each differ from this one in a single byte.
constexpr Descriptor kFlat = {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x92, 0xCF, 0x00};
constexpr uint16_t kDataSegment = 0x1000;
constexpr uint32_t kGdtAt = 0x10200;

struct FixedGate : A20Gate {
  bool open = false;
  bool a20_enabled() override { return open; }
};

struct Cpu {
  Cpu() : cpu(bus, gate, kDataSegment) { bus.map_mem(0, low.last(), &low, MemoryKind::kRam); }
  // Puts a GDT (null descriptor, then `d`) in memory and switches like the system does.
  void enter_protected_mode(const Descriptor& d, uint16_t gdt_limit = 15, uint16_t selector = 8) {
    // Selector 8 picks entry 1, bytes 8 to 15 of the table, so the default limit of 15 just covers
    // it. A limit of 7 ends with the null entry.
    low.load(kGdtAt + 8, d);
    cpu.cli();
    cpu.lgdt({gdt_limit, kGdtAt});
    // The OR keeps CR0's other bits, and the jump must come before the segment load.
    // CountsRiskySwitchSequences expects a violation when either is neglected, or when cli is left
    // out.
    cpu.write_cr0(cpu.read_cr0() | 1);
    cpu.jump_near();
    cpu.load_fs(selector);
  }
  VirtualClock clock;
  SimBus bus{clock};
  MemoryBlock low{0, 0xA0000};
  FixedGate gate;
  SimCpu cpu;
};

TEST(SimCpu, FsAccessWithoutTheFlatDescriptorFaults) {
  struct Case {
    const char* what;
    Descriptor descriptor;
    uint16_t gdt_limit;
    uint16_t selector;
    bool load_faults;
  } cases[] = {
      {"64 KiB limit, byte granular", {0xFF, 0xFF, 0, 0, 0, 0x92, 0x00, 0}, 15, 8, false},
      {"base 0x10000", {0xFF, 0xFF, 0, 0, 0x01, 0x92, 0xCF, 0}, 15, 8, false},
      {"read-only data", {0xFF, 0xFF, 0, 0, 0, 0x90, 0xCF, 0}, 15, 8, false},
      {"null selector", kFlat, 15, 0, false},
      {"descriptor beyond the GDT limit", kFlat, 7, 8, true},
      {"selector into an LDT", kFlat, 15, 0x0C, true},
      {"not present", {0xFF, 0xFF, 0, 0, 0, 0x12, 0xCF, 0}, 15, 8, true},
      {"system descriptor", {0xFF, 0xFF, 0, 0, 0, 0x82, 0xCF, 0}, 15, 8, true},
  };
  for (const Case& c : cases) {
    // A fresh machine for each case, since a load that throws leaves the processor already
    // switched.
    Cpu m;
    if (c.load_faults) {
      EXPECT_THROW(m.enter_protected_mode(c.descriptor, c.gdt_limit, c.selector), Fault) << c.what;
      continue;
    }
    m.enter_protected_mode(c.descriptor, c.gdt_limit, c.selector);
    // This has to be a write, or the read-only case would have nothing to refuse. With the gate
    // closed the address would come down to mapped RAM, so an unmapped address is not the cause.
    EXPECT_THROW(m.cpu.fs_write32(0x00100000, 0), Fault) << c.what;
  }
}

TEST(SimCpu, FsAccessInRealModeWithoutASwitchFaults) {
  Cpu m;
  EXPECT_THROW(m.cpu.fs_read8(0x500), Fault);
}

TEST(SimCpu, FlatDescriptorReachesAllMemoryAndStaysCachedInRealMode) {
  Cpu m;
  m.enter_protected_mode(kFlat);
  EXPECT_EQ(m.cpu.fs(), (SegmentCache{8, 0, 0xFFFFFFFF, 0x92, true}));
  m.cpu.write_cr0(m.cpu.read_cr0() & ~1u);
  m.cpu.jump_near();
  EXPECT_TRUE(m.cpu.fs_is_flat());
}

TEST(SimCpu, ClosedA20GateForcesAddressBit20ToZero) {
  Cpu m;
  MemoryBlock extended(0x100000, 0x1000);
  m.bus.map_mem(extended.base(), extended.last(), &extended, MemoryKind::kRam);
  m.enter_protected_mode(kFlat);

  // 0x100500 with bit 20 cleared is 0x500. The second write uses another value, so 0x5A still in
  // low memory shows that it went to the extended block alone.
  m.cpu.fs_write8(0x100500, 0x5A);
  EXPECT_EQ(m.low.at(0x500), 0x5A);
  EXPECT_EQ(extended.at(0x100500), 0x00);

  m.gate.open = true;
  m.cpu.fs_write8(0x100500, 0xA5);
  EXPECT_EQ(extended.at(0x100500), 0xA5);
  EXPECT_EQ(m.low.at(0x500), 0x5A);
}

TEST(SimCpu, CountsRiskySwitchSequences) {
  struct Case {
    const char* what;
    std::function<void(SimCpu&)> act;
  } cases[] = {
      {"no jump after setting PE",
       [](SimCpu& c) { c.cli(); c.write_cr0(c.read_cr0() | 1); c.load_fs(0); }},
      {"PE set with interrupts on", [](SimCpu& c) { c.write_cr0(c.read_cr0() | 1); c.jump_near(); }},
      {"CR0 written without keeping its other bits", [](SimCpu& c) { c.cli(); c.write_cr0(1); c.jump_near(); }},
      {"interrupts enabled in protected mode",
       [](SimCpu& c) { c.cli(); c.write_cr0(c.read_cr0() | 1); c.jump_near(); c.sti(); }},
  };
  // Each case spoils one step of a proper sequence and must count exactly once, so a slip counted
  // twice fails too.
  for (const Case& c : cases) {
    Cpu m;
    c.act(m.cpu);
    EXPECT_EQ(m.cpu.violations().count(), 1u) << c.what;
  }
}

}  // namespace
}  // namespace vornax::sim
