// The simulated PC's BIOS area, 0xE0000-0xFFFFF: read-only memory filled with
// ROM-like bytes, into which BIOS32 service directory headers ("_32_", entry
// point, revision, length, checksum) are placed at any byte position, with a
// right or a deliberately wrong checksum.
#pragma once

#include <cstdint>

#include "sim/memory_block.h"

namespace vornax::sim {

class BiosArea : public MemoryBlock {
 public:
  static constexpr uint32_t kFirst = 0xE0000;
  static constexpr uint32_t kSize = 0x20000;
  static constexpr uint32_t kHeaderBytes = 16;
  static constexpr uint32_t kLastHeader = kFirst + kSize - kHeaderBytes;  // 0xFFFF0
  static constexpr uint32_t kEntryPoint = 0x000FD8A0;                    // never called

  BiosArea();

  // A header at `address` (0xE0000-0xFFFF0) whose 16 bytes sum to 0, or to 1
  // when `checksum_ok` is false.
  void place_bios32_header(uint32_t address, bool checksum_ok);
};

}  // namespace vornax::sim
