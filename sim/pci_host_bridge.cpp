// The simulated PCI host bridge: configuration mechanisms 1 and 2 and the
// routing of configuration cycles across PCI-to-PCI bridges.
#include "sim/pci_host_bridge.h"

#include <stdexcept>
#include <string>

namespace vornax::sim {
namespace {

constexpr uint8_t kMaxDevice = 31;
constexpr uint8_t kMaxFunction = 7;

// Mechanism 1 address register.
constexpr uint32_t kMech1Enable = 0x80000000;
constexpr uint32_t kMech1Writable = 0x80FFFFFC;  // bits 30-24 reserved, bits 1-0 read as 0
constexpr uint32_t kMech1BusShift = 16;
constexpr uint32_t kMech1DeviceShift = 11;
constexpr uint32_t kMech1FunctionShift = 8;
constexpr uint32_t kMech1DeviceMask = 0x1F;
constexpr uint32_t kMech1FunctionMask = 0x07;
constexpr uint32_t kMech1RegisterMask = 0xFC;
constexpr uint16_t kByteLaneMask = 0x03;

// Mechanism 2 enable register and window.
constexpr uint8_t kMech2KeyMask = 0xF0;
constexpr uint8_t kMech2FunctionShift = 1;
constexpr uint8_t kMech2FunctionMask = 0x07;
constexpr uint16_t kMech2DeviceShift = 8;
constexpr uint16_t kMech2DeviceMask = 0x0F;
constexpr uint16_t kMech2RegisterMask = 0xFF;

// Each number has its own byte, so keys are unique and the map iterates by bus, then device, then
// function.
uint32_t key_of(uint8_t bus, uint8_t device, uint8_t function) {
  return static_cast<uint32_t>(bus) << 16 | static_cast<uint32_t>(device) << 8 | function;
}

uint32_t all_ones(unsigned width_bytes) {
  // Four bytes are a separate case because shifting a 32-bit value by 32 is undefined; a width of
  // 2 gives 0xFFFF.
  return width_bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * width_bytes)) - 1u;
}

}  // namespace

PciConfigSpace& PciHostBridge::add_function(const PciFunctionConfig& config) {
  if (config.device > kMaxDevice || config.function > kMaxFunction)
    throw std::invalid_argument("PCI function number out of range: device " + std::to_string(config.device) +
                                ", function " + std::to_string(config.function));
  // Indexing creates an empty slot for a new key, so a filled one means a duplicate. The returned
  // reference stays valid as more functions are added, since each is allocated separately.
  auto& slot = functions_[key_of(config.bus, config.device, config.function)];
  if (slot)
    throw std::invalid_argument("two PCI functions at bus " + std::to_string(config.bus) + " device " +
                                std::to_string(config.device) + " function " + std::to_string(config.function));
  slot = std::make_unique<PciConfigSpace>(config);
  return *slot;
}

PciConfigSpace* PciHostBridge::find(uint8_t bus, uint8_t device, uint8_t function) {
  auto it = functions_.find(key_of(bus, device, function));
  return it == functions_.end() ? nullptr : it->second.get();
}

void PciHostBridge::map_onto(SimBus& bus) {
  if (mechanism_ == PciMechanism::kOne) {
    bus.map_io(kAddressPort, kDataPortLast, this);
  } else {
    bus.map_io(kWindowFirst, kWindowLast, this);
    bus.map_io(kAddressPort, kAddressPort, this);
    bus.map_io(kForwardPort, kForwardPort, this);
  }
}

// With a bridge on bus 0 covering buses 1 to 2 and one on bus 1 leading to bus 2, the walk to bus
// 2 goes 0, 1, 2. Without the second bridge it stops at bus 1 and returns false.
bool PciHostBridge::reachable(uint8_t bus) const {
  // Follow the bridges down from bus 0; each hop goes to a higher bus number.
  uint8_t at = 0;
  while (at != bus) {
    const PciConfigSpace* next = nullptr;
    for (const auto& [key, fn] : functions_) {
      if (fn->config().bus != at || !fn->is_bridge()) continue;
      // Requiring a secondary bus above the current one makes every hop climb, so the loop ends
      // even when bridge ranges are inconsistent. The upper limit keeps it from overshooting the
      // wanted bus.
      if (fn->secondary_bus() > at && fn->secondary_bus() <= bus && bus <= fn->subordinate_bus()) {
        next = fn.get();
        break;
      }
    }
    if (!next) return false;
    at = next->secondary_bus();
  }
  return true;
}

bool PciHostBridge::target_of(uint16_t port, Target& target) const {
  if (mechanism_ == PciMechanism::kOne) {
    // Only the data ports make a cycle, so a byte or word access at 0xCF8 ends here as unclaimed.
    if (port < kDataPort || port > kDataPortLast || !(address_ & kMech1Enable)) return false;
    target.bus = static_cast<uint8_t>(address_ >> kMech1BusShift);
    target.device = static_cast<uint8_t>((address_ >> kMech1DeviceShift) & kMech1DeviceMask);
    target.function = static_cast<uint8_t>((address_ >> kMech1FunctionShift) & kMech1FunctionMask);
    // The register field selects a dword and the port's low two bits the byte in it. Address
    // 0x80001810 with port 0xCFE means bus 0, device 3, function 0, offset 0x12.
    target.offset = static_cast<uint8_t>((address_ & kMech1RegisterMask) | (port & kByteLaneMask));
    return true;
  }
  // For mechanism 2, enable byte 0x82 and port 0xC304 give device 3, function 1, offset 0x04 on
  // the bus in the forward register.
  if (port < kWindowFirst || port > kWindowLast || !(enable_ & kMech2KeyMask)) return false;
  target.bus = forward_;
  target.device = static_cast<uint8_t>((port >> kMech2DeviceShift) & kMech2DeviceMask);
  target.function = static_cast<uint8_t>((enable_ >> kMech2FunctionShift) & kMech2FunctionMask);
  target.offset = static_cast<uint8_t>(port & kMech2RegisterMask);
  return true;
}

// A function on a bus that no bridge chain leads to is treated as absent, even though find would
// return it.
PciConfigSpace* PciHostBridge::claim(const Target& t) {
  return reachable(t.bus) ? find(t.bus, t.device, t.function) : nullptr;
}

uint32_t PciHostBridge::io_read(uint16_t port, unsigned width_bytes) {
  // The bridge's own registers answer only at their exact width and are not counted as
  // configuration reads; other accesses go on to target_of.
  if (mechanism_ == PciMechanism::kOne && port == kAddressPort && width_bytes == 4) return address_;
  if (mechanism_ == PciMechanism::kTwo && width_bytes == 1) {
    if (port == kAddressPort) return enable_;
    if (port == kForwardPort) return forward_;
  }
  Target t{};
  if (!target_of(port, t)) return all_ones(width_bytes);
  // Counted before the lookup, so cycles that end in a master abort are included.
  ++config_reads_;
  PciConfigSpace* fn = claim(t);
  return fn ? fn->read(t.offset, width_bytes) : all_ones(width_bytes);
}

void PciHostBridge::io_write(uint16_t port, uint32_t value, unsigned width_bytes) {
  if (mechanism_ == PciMechanism::kOne && port == kAddressPort && width_bytes == 4) {
    // Reserved bits are dropped on the way in, so writing 0xFFFFFFFF reads back as 0x80FFFFFC.
    address_ = value & kMech1Writable;
    return;
  }
  if (mechanism_ == PciMechanism::kTwo && width_bytes == 1) {
    if (port == kAddressPort) {
      enable_ = static_cast<uint8_t>(value);
      return;
    }
    if (port == kForwardPort) {
      forward_ = static_cast<uint8_t>(value);
      return;
    }
  }
  Target t{};
  if (!target_of(port, t)) return;
  PciConfigSpace* fn = claim(t);
  // Logs unclaimed writes too, with the value as sent, before the function's write mask is
  // applied.
  config_writes_.push_back({t.bus, t.device, t.function, t.offset, width_bytes, value, fn != nullptr});
  if (fn) fn->write(t.offset, value, width_bytes);
}

}  // namespace vornax::sim
