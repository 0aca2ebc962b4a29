// The direct method over the configuration mechanisms of config_access.cpp.
#include "pci/direct_pci_access.h"

#include "hw/register_access.h"

namespace vornax {
namespace {

constexpr uint16_t kBios32FoundBit = 2;

}  // namespace

bool DirectPciAccess::present() { return (pci_find_bios32(machine_) & kBios32FoundBit) != 0; }

PciScanPlan DirectPciAccess::begin_scan() {
  pci_detect_mechanism(machine_, state_);
  return {state_.pci_mechanism, state_.devices_per_bus, 0};
}

uint32_t DirectPciAccess::read(uint16_t bus, uint16_t device, uint16_t function, uint16_t offset,
                               int16_t mechanism) {
  return pci_read_config(machine_, bus, device, function, offset, mechanism);
}

void DirectPciAccess::write(uint16_t bus, uint16_t device, uint16_t function, uint16_t offset, int16_t mechanism,
                            uint32_t value) {
  pci_write_config(machine_, bus, device, function, offset, mechanism, value);
}

// The address (mechanism 1) or enable (mechanism 2) register goes back to the
// byte the probe found there.
void DirectPciAccess::end_pass() { port_out8(machine_, kPciAddressPort, state_.saved_address_byte); }

}  // namespace vornax
