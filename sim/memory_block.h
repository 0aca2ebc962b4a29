// A block of memory on the simulated PC's memory bus: main memory, or ROM
// that ignores writes. Multi-byte accesses are little-endian; bytes past the
// end of the block read as the floating bus (0xFF).
#pragma once

#include <cstdint>
#include <span>
#include "sim/sim_device.h"
#include "sim/zeroed_array.h"

namespace vornax::sim {

class MemoryBlock : public MemDevice {
 public:
  enum class Access { kReadWrite, kReadOnly };

  MemoryBlock(uint32_t base, uint32_t size, uint8_t fill = 0x00, Access access = Access::kReadWrite);

  uint32_t base() const { return base_; }
  uint32_t last() const { return base_ + static_cast<uint32_t>(bytes_.size()) - 1; }
  std::span<uint8_t> bytes() { return bytes_.span(); }
  std::span<const uint8_t> bytes() const { return bytes_.span(); }
  // Host-side loading (as a loader or the ROM chip's contents), free of bus cost.
  void load(uint32_t address, std::span<const uint8_t> data);
  uint8_t at(uint32_t address) const;

  uint64_t reads() const { return reads_; }
  uint64_t ignored_writes() const { return ignored_writes_; }

  uint32_t mem_read(uint32_t address, unsigned width_bytes) override;
  void mem_write(uint32_t address, uint32_t value, unsigned width_bytes) override;

 private:
  uint32_t base_;
  ZeroedArray<uint8_t> bytes_;
  Access access_;
  uint64_t reads_ = 0;
  uint64_t ignored_writes_ = 0;
};

}  // namespace vornax::sim
