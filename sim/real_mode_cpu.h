// The part of an x86 processor running in real mode that a short switch into
// protected mode touches: the interrupt flag, the descriptor table register,
// CR0, the prefetch queue, FS with its hidden descriptor, FS-relative access
// and plain real-mode reads. FlatModeMemory drives a physical access through it.
#pragma once

#include <cstdint>

namespace vornax::sim {

// The operand of SGDT and LGDT: a 16-bit limit and a 32-bit linear base.
struct DescriptorTableRegister {
  uint16_t limit = 0;
  uint32_t base = 0;
  friend bool operator==(const DescriptorTableRegister&, const DescriptorTableRegister&) = default;
};

inline constexpr uint32_t kCr0ProtectionEnable = 0x00000001;  // CR0.PE

class RealModeCpu {
 public:
  virtual ~RealModeCpu() = default;

  virtual void cli() = 0;
  virtual void sti() = 0;
  virtual DescriptorTableRegister sgdt() = 0;
  virtual void lgdt(const DescriptorTableRegister& gdtr) = 0;
  virtual uint32_t read_cr0() = 0;
  virtual void write_cr0(uint32_t value) = 0;
  // A jump to the next instruction: empties the prefetch queue after CR0.PE changed.
  virtual void jump_near() = 0;
  // MOV FS: in protected mode this loads FS's hidden descriptor from the GDT.
  virtual void load_fs(uint16_t selector) = 0;

  // Accesses through FS with a 32-bit offset.
  virtual uint8_t fs_read8(uint32_t offset) = 0;
  virtual uint16_t fs_read16(uint32_t offset) = 0;
  virtual uint32_t fs_read32(uint32_t offset) = 0;
  virtual void fs_write8(uint32_t offset, uint8_t value) = 0;
  virtual void fs_write16(uint32_t offset, uint16_t value) = 0;
  virtual void fs_write32(uint32_t offset, uint32_t value) = 0;

  // A byte read through a real-mode far pointer segment:offset.
  virtual uint8_t real_read8(uint16_t segment, uint16_t offset) = 0;
  // Linear address (segment x 16) of the data segment that holds the flat-mode data.
  virtual uint32_t data_segment_linear() = 0;
};

}  // namespace vornax::sim
