// Main memory and ROM blocks of the simulated PC.
#include "sim/memory_block.h"

#include <algorithm>
#include <stdexcept>

namespace vornax::sim {
namespace {
constexpr uint8_t kFloatingByte = 0xFF;
}

MemoryBlock::MemoryBlock(uint32_t base, uint32_t size, uint8_t fill, Access access)
    : base_(base), bytes_(size), access_(access) {
  if (size == 0) throw std::invalid_argument("MemoryBlock: empty block");
  // Skipped for zero, which relies on the array starting out zeroed.
  if (fill != 0) std::fill(bytes().begin(), bytes().end(), fill);
}

// Works on read-only blocks too and throws before copying a byte if the data does not fit. The
// lower bound is tested first so the subtraction cannot wrap.
void MemoryBlock::load(uint32_t address, std::span<const uint8_t> data) {
  if (address < base_ || address - base_ + data.size() > bytes_.size())
    throw std::out_of_range("MemoryBlock::load: outside the block");
  std::copy(data.begin(), data.end(), bytes().begin() + (address - base_));
}

uint8_t MemoryBlock::at(uint32_t address) const {
  if (address < base_ || address - base_ >= bytes_.size()) throw std::out_of_range("MemoryBlock::at: outside the block");
  return bytes_[address - base_];
}

uint32_t MemoryBlock::mem_read(uint32_t address, unsigned width_bytes) {
  ++reads_;
  uint32_t value = 0;
  for (unsigned i = 0; i < width_bytes; ++i) {
    // In 64 bits an address below the base wraps to a huge index and fails the size test, and one
    // near 4 GiB does not wrap to 0. A dword read two bytes before the end gets 0xFFFF as its
    // upper half.
    const uint64_t index = static_cast<uint64_t>(address) + i - base_;
    const uint8_t byte = index < bytes_.size() ? bytes_[index] : kFloatingByte;
    value |= static_cast<uint32_t>(byte) << (8 * i);
  }
  return value;
}

void MemoryBlock::mem_write(uint32_t address, uint32_t value, unsigned width_bytes) {
  if (access_ == Access::kReadOnly) {
    // Counts refused accesses, not bytes; bytes outside a writable block are dropped uncounted.
    ++ignored_writes_;
    return;
  }
  for (unsigned i = 0; i < width_bytes; ++i) {
    const uint64_t index = static_cast<uint64_t>(address) + i - base_;
    if (index < bytes_.size()) bytes_[index] = static_cast<uint8_t>(value >> (8 * i));
  }
}

}  // namespace vornax::sim
