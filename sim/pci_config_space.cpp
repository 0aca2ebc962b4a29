// The configuration header of a simulated PCI function (types 0 and 1).
#include "sim/pci_config_space.h"

namespace vornax::sim {
namespace {

// Configuration header offsets.
constexpr uint32_t kVendorId = 0x00;
constexpr uint32_t kDeviceId = 0x02;
constexpr uint32_t kCommand = 0x04;
constexpr uint32_t kStatus = 0x06;
constexpr uint32_t kRevision = 0x08;
constexpr uint32_t kClassCode = 0x09;  // three bytes: interface, subclass, base class
constexpr uint32_t kCacheLineSize = 0x0C;
constexpr uint32_t kLatencyTimer = 0x0D;
constexpr uint32_t kHeaderType = 0x0E;
constexpr uint32_t kBar0 = 0x10;
// A third BAR would sit at 0x10 + 4 * 2 = 0x18, where a bridge keeps its primary bus number.
constexpr uint32_t kBridgeBars = 2;
constexpr uint32_t kDeviceBars = 6;
constexpr uint32_t kPrimaryBus = 0x18;
constexpr uint32_t kSecondaryBus = 0x19;
constexpr uint32_t kSubordinateBus = 0x1A;
constexpr uint32_t kInterruptLine = 0x3C;

constexpr uint8_t kAllBits = 0xFF;
constexpr uint8_t kCommandHighWritable = 0x07;  // SERR#, fast back-to-back, interrupt disable
constexpr uint8_t kFloatingByte = 0xFF;
constexpr uint32_t kSpaceBytes = 256;

}  // namespace

// Lays the description out as header bytes, then opens the writable ones. put ignores the write
// mask, so the order of the two steps is free; a byte given no mask stays read-only because
// writable_ starts as zeros.
PciConfigSpace::PciConfigSpace(const PciFunctionConfig& config) : config_(config) {
  put(kVendorId, config.vendor_id, 2);
  put(kDeviceId, config.device_id, 2);
  put(kCommand, config.command, 2);
  put(kStatus, config.status, 2);
  put(kRevision, config.revision, 1);
  // Low byte first: 0x020000 puts 0x00 at 0x09 and 0x0A, and the base class 0x02 at 0x0B.
  put(kClassCode, config.class_code, 3);
  put(kHeaderType, config.header_type, 1);
  const uint32_t bars = is_bridge() ? kBridgeBars : kDeviceBars;
  for (uint32_t i = 0; i < bars; ++i) put(kBar0 + 4 * i, config.bars[i], 4);
  if (is_bridge()) {
    put(kPrimaryBus, config.bus, 1);
    put(kSecondaryBus, config.secondary_bus, 1);
    put(kSubordinateBus, config.subordinate_bus, 1);
  }
  writable_[kCommand] = kAllBits;
  writable_[kCommand + 1] = kCommandHighWritable;
  writable_[kCacheLineSize] = kAllBits;
  writable_[kLatencyTimer] = kAllBits;
  writable_[kInterruptLine] = kAllBits;
}

// Has no bounds check, so offset + width_bytes must stay within 256.
void PciConfigSpace::put(uint32_t offset, uint32_t value, unsigned width_bytes) {
  for (unsigned i = 0; i < width_bytes; ++i) bytes_[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Assembles the value byte by byte, so an unaligned offset works; width_bytes may be at most 4. A
// dword read at 0xFE has 0xFFFF as its upper half.
uint32_t PciConfigSpace::read(uint32_t offset, unsigned width_bytes) const {
  uint32_t value = 0;
  for (unsigned i = 0; i < width_bytes; ++i) {
    const uint32_t at = offset + i;
    value |= static_cast<uint32_t>(at < kSpaceBytes ? bytes_[at] : kFloatingByte) << (8 * i);
  }
  return value;
}

void PciConfigSpace::write(uint32_t offset, uint32_t value, unsigned width_bytes) {
  for (unsigned i = 0; i < width_bytes; ++i) {
    const uint32_t at = offset + i;
    if (at >= kSpaceBytes) break;
    const auto byte = static_cast<uint8_t>(value >> (8 * i));
    // Keeps the old value of the masked-off bits. Writing 0xFFFFFFFF at 0x04 over a zero command
    // gives command 0x07FF and leaves the status half as it was.
    bytes_[at] = static_cast<uint8_t>((bytes_[at] & ~writable_[at]) | (byte & writable_[at]));
  }
}

// Read from the live bytes, so it follows later writes, while config() keeps the value the
// function was built with.
uint16_t PciConfigSpace::command() const { return static_cast<uint16_t>(read(kCommand, 2)); }
uint16_t PciConfigSpace::status() const { return static_cast<uint16_t>(read(kStatus, 2)); }

}  // namespace vornax::sim
