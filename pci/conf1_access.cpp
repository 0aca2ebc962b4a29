// Configuration cycles under mechanism 1.
#include "pci/conf1_access.h"

#include "pci/config_access.h"

namespace vornax {
namespace {

// The configuration address dword written to 0xCF8.
constexpr uint32_t kEnable = 0x80000000;
constexpr uint32_t kBusShift = 16;
constexpr uint32_t kDeviceShift = 11;
constexpr uint32_t kFunctionShift = 8;

}  // namespace

// Answers from BIOS memory alone, without touching the configuration ports.
bool Conf1Access::detect() { return bios32_header_present(memory_); }

void Conf1Access::select(uint16_t bus, uint16_t device, uint16_t function, uint16_t offset) {
  // Bus 1, device 2, function 0, offset 0x0E gives 0x8001100C, the dword holding that byte. Fields
  // are not masked to their widths: device 32 would set a bus bit.
  const uint32_t address = kEnable | (static_cast<uint32_t>(bus) << kBusShift) |
                           (static_cast<uint32_t>(device) << kDeviceShift) |
                           (static_cast<uint32_t>(function) << kFunctionShift) | (offset & kPciDwordAlign);
  ports_.out32(kPciAddressPort, address);
}

uint32_t Conf1Access::read(uint16_t bus, uint16_t device, uint16_t function, uint16_t offset) {
  // The data port follows the last address written, so nothing may select another register in
  // between.
  select(bus, device, function, offset);
  return ports_.in32(kPciDataPort);
}

// Replaces the whole dword; to change some bits, read it first and merge.
void Conf1Access::write(uint16_t bus, uint16_t device, uint16_t function, uint16_t offset, uint32_t value) {
  select(bus, device, function, offset);
  ports_.out32(kPciDataPort, value);
}

}  // namespace vornax
