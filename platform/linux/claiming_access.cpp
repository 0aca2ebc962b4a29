// Claiming the function behind each configuration write and register access
// of the direct method.
#include "platform/linux/claiming_access.h"

#include <memory>

namespace vornax {
namespace {

// Stands in front of the direct access objects, so that the PCI function behind a configuration
// write or register access is claimed before the hardware is touched. Configuration writes ask for
// the claim each time, while ports and memory addresses look up their owner on first use and
// remember in checked_ that this was done. For an owned register, the lookup also readies the
// access and gives claims_ a route to the register; the read or write then goes to the wrapped
// object unchanged.
constexpr uint16_t kScanDomain = 0;

}  // namespace

void ClaimingPciAccess::write(uint16_t bus, uint16_t device, uint16_t function, uint16_t offset, uint32_t value) {
  PciAddress address{kScanDomain, static_cast<uint8_t>(bus), static_cast<uint8_t>(device),
                     static_cast<uint8_t>(function)};
  // A write to a function that is not listed still goes through, only without a claim.
  if (pci_.listed(address)) claims_.claim(address);
  inner_.write(bus, device, function, offset, value);
}

void ClaimingPorts::claim_owner(uint16_t port, unsigned width_bytes) {
  // Ports that belong to no function are remembered too, so the search is not repeated for them.
  if (checked_[port]) return;
  if (std::optional<OwnedRegion> owned = pci_.region_holding(true, port, width_bytes)) {
    claims_.claim(owned->function);
    // The port is prepared before the route is handed over, because the route works through the
    // same inner_.
    inner_.prepare(port, width_bytes);
    claims_.note_register(owned->function, {RegisterMethod::kDirect, RegisterSpace::kIo, port, width_bytes},
                          std::make_unique<PortRoute>(inner_, port, width_bytes));
  }
  // Marked last: if a step above throws, the port stays unchecked and the next access tries again.
  checked_[port] = true;
}

uint8_t ClaimingPorts::in8(uint16_t port) {
  claim_owner(port, 1);
  return inner_.in8(port);
}
uint16_t ClaimingPorts::in16(uint16_t port) {
  claim_owner(port, 2);
  return inner_.in16(port);
}
uint32_t ClaimingPorts::in32(uint16_t port) {
  claim_owner(port, 4);
  return inner_.in32(port);
}
void ClaimingPorts::out8(uint16_t port, uint8_t value) {
  claim_owner(port, 1);
  inner_.out8(port, value);
}
void ClaimingPorts::out16(uint16_t port, uint16_t value) {
  claim_owner(port, 2);
  inner_.out16(port, value);
}
void ClaimingPorts::out32(uint16_t port, uint32_t value) {
  claim_owner(port, 4);
  inner_.out32(port, value);
}

void ClaimingMemory::claim_owner(uint32_t address, unsigned width_bytes) {
  // The key is the exact address, so 0x1000 and 0x1004 are each looked up and noted once, even
  // within one region.
  if (checked_.count(address)) return;
  if (std::optional<OwnedRegion> owned = pci_.region_holding(false, address, width_bytes)) {
    claims_.claim(owned->function);
    inner_.map_register(address, width_bytes);
    claims_.note_register(owned->function, {RegisterMethod::kDirect, RegisterSpace::kMemory, address, width_bytes},
                          std::make_unique<MemoryRoute>(inner_, address, width_bytes));
  }
  checked_.insert(address);
}

uint8_t ClaimingMemory::read8(uint32_t address) {
  claim_owner(address, 1);
  return inner_.read8(address);
}
uint16_t ClaimingMemory::read16(uint32_t address) {
  claim_owner(address, 2);
  return inner_.read16(address);
}
uint32_t ClaimingMemory::read32(uint32_t address) {
  claim_owner(address, 4);
  return inner_.read32(address);
}
void ClaimingMemory::write8(uint32_t address, uint8_t value) {
  claim_owner(address, 1);
  inner_.write8(address, value);
}
void ClaimingMemory::write16(uint32_t address, uint16_t value) {
  claim_owner(address, 2);
  inner_.write16(address, value);
}
void ClaimingMemory::write32(uint32_t address, uint32_t value) {
  claim_owner(address, 4);
  inner_.write32(address, value);
}

}  // namespace vornax
