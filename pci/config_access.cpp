// PCI configuration access without the BIOS: the BIOS32 header search as the
// gate, the probe that chooses mechanism 1 or 2, and configuration dword
// reads and writes under either mechanism.
#include "pci/config_access.h"

#include "hw/register_access.h"

namespace vornax {
namespace {

// BIOS32 service directory header: "_32_" and 16 bytes that sum to 0.
constexpr uint32_t kBiosAreaFirst = 0xE0000;
constexpr uint32_t kBiosAreaLastCandidate = 0xFFFF0;  // its 16 bytes end at 0xFFFFF
constexpr uint8_t kBios32Signature[4] = {'_', '3', '2', '_'};
constexpr uint32_t kBios32HeaderBytes = 16;
constexpr uint16_t kBios32Found = 2;
constexpr uint16_t kBios32Missing = 0;

// Mechanism 2: the configuration space enable register at 0xCF8.
constexpr uint8_t kMech2Probe = 0x0E;          // reads back unchanged only on mechanism 2
constexpr uint8_t kMech2EnableKey = 0xF0;      // key 0xF: configuration space on, special cycles off
constexpr uint16_t kMech2FunctionShift = 1;    // function number in bits 3-1
constexpr uint16_t kMech2DeviceShift = 8;      // device number picks the 256-byte block of 0xCxxx
constexpr int16_t kMech2DevicesPerBus = 16;

// Mechanism 1: the configuration address dword written to 0xCF8.
constexpr uint32_t kMech1Enable = 0x80000000;
constexpr uint32_t kMech1BusShift = 16;
constexpr uint32_t kMech1DeviceShift = 11;
constexpr uint32_t kMech1FunctionShift = 8;
constexpr int16_t kMech1DevicesPerBus = 32;

constexpr int16_t kMechanism1 = 1;
constexpr int16_t kMechanism2 = 2;
constexpr uint16_t kDwordAlign = 0xFFFC;  // every access is one aligned 32-bit register
constexpr uint16_t kByteMask = 0xFF;

bool signature_at(Platform& p, uint32_t address) {
  for (uint32_t i = 0; i < sizeof kBios32Signature; ++i)
    if (p.memory.bios_read8(address + i) != kBios32Signature[i]) return false;
  return true;
}

uint8_t header_sum(Platform& p, uint32_t address) {
  uint8_t sum = 0;
  for (uint32_t i = 0; i < kBios32HeaderBytes; ++i)
    sum = static_cast<uint8_t>(sum + p.memory.bios_read8(address + i));
  return sum;
}

// Selects the register under mechanism 2 and returns its port in the window.
uint16_t mech2_select(Platform& p, uint16_t bus, uint16_t device, uint16_t function, uint16_t reg) {
  port_out8(p, kPciForwardPort, static_cast<uint8_t>(bus & kByteMask));
  port_out8(p, kPciAddressPort, static_cast<uint8_t>(kMech2EnableKey | (function << kMech2FunctionShift)));
  return static_cast<uint16_t>(kPciMech2Window | (device << kMech2DeviceShift) | (reg & kDwordAlign));
}

// Writes the configuration address under mechanism 1.
void mech1_select(Platform& p, uint16_t bus, uint16_t device, uint16_t function, uint16_t reg) {
  const uint32_t address = kMech1Enable | (static_cast<uint32_t>(bus) << kMech1BusShift) |
                           (static_cast<uint32_t>(device) << kMech1DeviceShift) |
                           (static_cast<uint32_t>(function) << kMech1FunctionShift) |
                           (reg & kDwordAlign);
  port_out32(p, kPciAddressPort, address);
}

}  // namespace

uint16_t pci_find_bios32(Platform& p) {
  // Every byte position is a candidate, not only the paragraph boundaries.
  for (uint32_t address = kBiosAreaFirst; address <= kBiosAreaLastCandidate; ++address)
    if (signature_at(p, address) && header_sum(p, address) == 0) return kBios32Found;
  return kBios32Missing;
}

void pci_detect_mechanism(Platform& p, PciConfigState& state) {
  state.saved_address_byte = port_in8(p, kPciAddressPort);
  port_out8(p, kPciAddressPort, kMech2Probe);
  p.console.key_available();  // one keyboard poll between the probe's write and read-back
  if (port_in8(p, kPciAddressPort) == kMech2Probe) {
    state.devices_per_bus = kMech2DevicesPerBus;
    state.pci_mechanism = kMechanism2;
    port_out8(p, kPciAddressPort, kMech2EnableKey);
  } else {
    state.devices_per_bus = kMech1DevicesPerBus;
    state.pci_mechanism = kMechanism1;
  }
}

uint32_t pci_read_config(Platform& p, uint16_t bus, uint16_t device, uint16_t function,
                         uint16_t reg, int16_t mechanism) {
  if (mechanism == kMechanism2) return port_in32(p, mech2_select(p, bus, device, function, reg));
  mech1_select(p, bus, device, function, reg);
  return port_in32(p, kPciDataPort);
}

void pci_write_config(Platform& p, uint16_t bus, uint16_t device, uint16_t function,
                      uint16_t reg, int16_t mechanism, uint32_t value) {
  if (mechanism == kMechanism2) {
    port_out32(p, mech2_select(p, bus, device, function, reg), value);
    return;
  }
  mech1_select(p, bus, device, function, reg);
  port_out32(p, kPciDataPort, value);
}

}  // namespace vornax
