// The direct method's gate, probe and passes over the two configuration
// mechanisms.
#include "pci/direct_pci_access.h"

#include "pci/config_access.h"

namespace vornax {
namespace {

constexpr uint8_t kMech2Probe = 0x0E;  // reads back unchanged only from mechanism 2's enable register

}  // namespace

bool DirectPciAccess::detect() { return bios32_header_present(memory_); }

bool DirectPciAccess::probe_finds_mechanism2() {
  saved_address_byte_ = ports_.in8(kPciAddressPort);
  ports_.out8(kPciAddressPort, kMech2Probe);
  console_.key_available();  // one keyboard poll between the probe's write and read-back
  if (ports_.in8(kPciAddressPort) != kMech2Probe) return false;
  ports_.out8(kPciAddressPort, Conf2Access::kEnableKey);
  return true;
}

// The address (mechanism 1) or enable (mechanism 2) register goes back to the
// byte the probe found there.
void DirectPciAccess::restore_address_byte() { ports_.out8(kPciAddressPort, saved_address_byte_); }

void DirectPciAccess::scan(const PciScanPass& pass) {
  mechanism_ = probe_finds_mechanism2() ? static_cast<PciConfigAccess*>(&conf2_) : &conf1_;
  const bool found = pass();
  restore_address_byte();
  // Mechanism 2 reaches only devices 0 to 15; where it finds no adapter,
  // mechanism 1 may still reach one.
  if (!found && mechanism_ == &conf2_) {
    mechanism_ = &conf1_;
    pass();
    restore_address_byte();
  }
  restore_address_byte();  // and once more as the scan ends
}

}  // namespace vornax
