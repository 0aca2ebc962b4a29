// The simulated PC's processor, as far as a real-mode program's short switch
// into protected mode needs it: the interrupt flag, GDTR, CR0 with its PE bit,
// the prefetch queue, FS with its hidden descriptor cache (loaded from the
// GDT bytes in simulated memory when FS is loaded in protected mode), and
// memory reads and writes through the A20 gate. Each instruction costs virtual
// time. Misuse that a real processor would punish with an exception (a bad
// selector, an FS access without the flat descriptor) throws sim::Fault;
// merely risky sequences count as violations.
#pragma once

#include <cstdint>

#include "sim/a20_gate.h"
#include "sim/real_mode_cpu.h"
#include "sim/sim_bus.h"
#include "sim/violation_log.h"

namespace vornax::sim {

// The hidden part of a segment register.
struct SegmentCache {
  uint16_t selector = 0;
  uint32_t base = 0;
  uint32_t limit = 0xFFFF;  // real-mode 64 KiB
  uint8_t access = 0x93;    // present, ring 0, data, writable, accessed
  bool usable = true;       // false after loading the null selector
  friend bool operator==(const SegmentCache&, const SegmentCache&) = default;
};

class SimCpu : public RealModeCpu {
 public:
  // The descriptor table register as the BIOS left it (its own table in ROM).
  static constexpr DescriptorTableRegister kBiosGdtr{0x001F, 0x000FC5E0};
  static constexpr uint32_t kCr0AtStart = 0x00000010;  // ET set, real mode
  static constexpr uint32_t kA20Bit = 0x00100000;

  SimCpu(SimBus& bus, A20Gate& a20, uint16_t data_segment);

  // RealModeCpu.
  void cli() override;
  void sti() override;
  DescriptorTableRegister sgdt() override;
  void lgdt(const DescriptorTableRegister& gdtr) override;
  uint32_t read_cr0() override;
  void write_cr0(uint32_t value) override;
  void jump_near() override;
  void load_fs(uint16_t selector) override;
  uint8_t fs_read8(uint32_t offset) override;
  uint16_t fs_read16(uint32_t offset) override;
  uint32_t fs_read32(uint32_t offset) override;
  void fs_write8(uint32_t offset, uint8_t value) override;
  void fs_write16(uint32_t offset, uint16_t value) override;
  void fs_write32(uint32_t offset, uint32_t value) override;
  uint8_t real_read8(uint16_t segment, uint16_t offset) override;
  uint32_t data_segment_linear() override;

  // State, for tests.
  bool interrupts_enabled() const { return interrupt_flag_; }
  DescriptorTableRegister gdtr() const { return gdtr_; }
  uint32_t cr0() const { return cr0_; }
  bool protected_mode() const { return (cr0_ & kCr0ProtectionEnable) != 0; }
  const SegmentCache& fs() const { return fs_; }
  bool fs_is_flat() const;
  bool a20_open() { return a20_.a20_enabled(); }
  uint64_t switches_to_protected_mode() const { return switches_; }
  uint64_t fs_accesses() const { return fs_accesses_; }
  const ViolationLog& violations() const { return violations_; }

 private:
  void execute(uint64_t cost_ns);  // charges one instruction, checks the prefetch rule
  uint32_t linear_to_physical(uint32_t linear);
  uint32_t fs_access(uint32_t offset, unsigned width_bytes, bool write, uint32_t value);

  SimBus& bus_;
  A20Gate& a20_;
  const uint16_t data_segment_;
  bool interrupt_flag_ = true;
  DescriptorTableRegister gdtr_ = kBiosGdtr;
  uint32_t cr0_ = kCr0AtStart;
  bool flush_pending_ = false;  // CR0.PE changed, no jump yet
  SegmentCache fs_;
  uint64_t switches_ = 0;
  uint64_t fs_accesses_ = 0;
  ViolationLog violations_;
};

}  // namespace vornax::sim
