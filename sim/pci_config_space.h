// One PCI function of the simulated PC: its 256-byte configuration space built
// from a plain description. The command register, cache line size, latency
// timer and interrupt line take writes; everything else, the status half and
// the base address registers included, is read-only (the machine gives the
// BAR values, as a BIOS would have assigned them).
#pragma once

#include <array>
#include <cstdint>

namespace vornax::sim {

// The header type's layout (its low seven bits): a PCI-to-PCI bridge's.
inline constexpr uint8_t kHeaderTypeLayoutMask = 0x7F;
inline constexpr uint8_t kHeaderTypeBridge = 0x01;

struct PciFunctionConfig {
  uint8_t bus = 0;
  uint8_t device = 0;     // 0-31 (0-15 reachable under mechanism 2)
  uint8_t function = 0;   // 0-7
  uint16_t vendor_id = 0;
  uint16_t device_id = 0;
  uint32_t class_code = 0;  // base class << 16 | subclass << 8 | programming interface
  uint8_t revision = 0;
  uint8_t header_type = 0;  // bit 7: multi-function device; low bits: 0 device, 1 PCI-to-PCI bridge
  uint16_t command = 0;
  uint16_t status = 0;
  std::array<uint32_t, 6> bars{};  // a bridge (header type 1) has only BAR0 and BAR1
  uint8_t secondary_bus = 0;       // bridges: the bus behind them
  uint8_t subordinate_bus = 0;     // bridges: the highest bus behind them

  bool is_bridge() const { return (header_type & kHeaderTypeLayoutMask) == kHeaderTypeBridge; }
};

class PciConfigSpace {
 public:
  static constexpr uint16_t kCommandIoSpace = 0x0001;
  static constexpr uint16_t kCommandMemorySpace = 0x0002;
  static constexpr uint16_t kCommandBusMaster = 0x0004;

  explicit PciConfigSpace(const PciFunctionConfig& config);

  // `offset` may be any byte; bytes past the end read as all ones.
  uint32_t read(uint32_t offset, unsigned width_bytes) const;
  // Changes only the writable bits of the bytes covered.
  void write(uint32_t offset, uint32_t value, unsigned width_bytes);

  const PciFunctionConfig& config() const { return config_; }
  uint16_t command() const;
  uint16_t status() const;
  bool is_bridge() const { return config_.is_bridge(); }
  uint8_t secondary_bus() const { return config_.secondary_bus; }
  uint8_t subordinate_bus() const { return config_.subordinate_bus; }

 private:
  void put(uint32_t offset, uint32_t value, unsigned width_bytes);

  PciFunctionConfig config_;
  std::array<uint8_t, 256> bytes_{};
  std::array<uint8_t, 256> writable_{};  // per byte: the bits that take writes
};

}  // namespace vornax::sim
