// Configuration cycles under mechanism 2.
#include "pci/conf2_access.h"

#include "pci/config_access.h"

namespace vornax {
namespace {

constexpr uint16_t kFunctionShift = 1;  // function number in bits 3-1 of the enable register
constexpr uint16_t kDeviceShift = 8;    // device number picks the 256-byte block of 0xCxxx
constexpr uint16_t kByteMask = 0xFF;

}  // namespace

bool Conf2Access::detect() { return bios32_header_present(memory_); }

uint16_t Conf2Access::select(uint16_t bus, uint16_t device, uint16_t function, uint16_t offset) {
  ports_.out8(kPciForwardPort, static_cast<uint8_t>(bus & kByteMask));
  ports_.out8(kPciAddressPort, static_cast<uint8_t>(kEnableKey | (function << kFunctionShift)));
  return static_cast<uint16_t>(kPciMechanism2Window.first | (device << kDeviceShift) | (offset & kPciDwordAlign));
}

uint32_t Conf2Access::read(uint16_t bus, uint16_t device, uint16_t function, uint16_t offset) {
  return ports_.in32(select(bus, device, function, offset));
}

void Conf2Access::write(uint16_t bus, uint16_t device, uint16_t function, uint16_t offset, uint32_t value) {
  ports_.out32(select(bus, device, function, offset), value);
}

}  // namespace vornax
