// The direct method's accesses, told to FunctionClaims before they are made,
// so that a bound adapter is refused (or unbound with --unbind) and its
// command register comes back as found, as under the kernel method: a
// configuration write claims its function, a register access the function
// whose assigned region holds it, with the register and its route (the port
// granted, the page mapped beforehand), whose lines go to rest on the way out.
// Where sysfs lists nothing, nothing is claimed.
#pragma once

#include <bitset>
#include <cstdint>
#include <set>

#include "platform/linux/dev_mem_memory.h"
#include "platform/linux/function_claims.h"
#include "platform/linux/linux_ports.h"
#include "platform/linux/sysfs_pci.h"
#include "platform/platform.h"

namespace vornax {

class ClaimingPciAccess final : public PciConfigAccess {
 public:
  ClaimingPciAccess(PciConfigAccess& inner, SysfsPci& pci, FunctionClaims& claims)
      : inner_(inner), pci_(pci), claims_(claims) {}
  bool detect() override { return inner_.detect(); }
  void scan(const PciScanPass& pass) override { inner_.scan(pass); }
  uint32_t read(uint16_t bus, uint16_t device, uint16_t function, uint16_t offset) override {
    return inner_.read(bus, device, function, offset);
  }
  void write(uint16_t bus, uint16_t device, uint16_t function, uint16_t offset, uint32_t value) override;
  int devices_per_bus() override { return inner_.devices_per_bus(); }
  int listed_bus_limit() override { return inner_.listed_bus_limit(); }

 private:
  PciConfigAccess& inner_;
  SysfsPci& pci_;
  FunctionClaims& claims_;
};

class ClaimingPorts final : public PortIo {
 public:
  ClaimingPorts(LinuxPorts& inner, SysfsPci& pci, FunctionClaims& claims) : inner_(inner), pci_(pci), claims_(claims) {}
  ~ClaimingPorts() override { claims_.rest_registers(); }
  ClaimingPorts(const ClaimingPorts&) = delete;
  ClaimingPorts& operator=(const ClaimingPorts&) = delete;
  uint8_t in8(uint16_t port) override;
  uint16_t in16(uint16_t port) override;
  uint32_t in32(uint16_t port) override;
  void out8(uint16_t port, uint8_t value) override;
  void out16(uint16_t port, uint16_t value) override;
  void out32(uint16_t port, uint32_t value) override;

 private:
  void claim_owner(uint16_t port, unsigned width_bytes);

  LinuxPorts& inner_;
  SysfsPci& pci_;
  FunctionClaims& claims_;
  std::bitset<0x10000> checked_;
};

class ClaimingMemory final : public PhysicalMemory {
 public:
  ClaimingMemory(DevMemMemory& inner, SysfsPci& pci, FunctionClaims& claims)
      : inner_(inner), pci_(pci), claims_(claims) {}
  ~ClaimingMemory() override { claims_.rest_registers(); }
  ClaimingMemory(const ClaimingMemory&) = delete;
  ClaimingMemory& operator=(const ClaimingMemory&) = delete;
  uint8_t read8(uint32_t address) override;
  uint16_t read16(uint32_t address) override;
  uint32_t read32(uint32_t address) override;
  void write8(uint32_t address, uint8_t value) override;
  void write16(uint32_t address, uint16_t value) override;
  void write32(uint32_t address, uint32_t value) override;
  uint8_t bios_read8(uint32_t address) override { return inner_.bios_read8(address); }

 private:
  void claim_owner(uint32_t address, unsigned width_bytes);

  DevMemMemory& inner_;
  SysfsPci& pci_;
  FunctionClaims& claims_;
  std::set<uint32_t> checked_;  // addresses whose owner was claimed (or that have none)
};

}  // namespace vornax
