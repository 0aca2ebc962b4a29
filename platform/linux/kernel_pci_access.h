// The kernel PCI access method: configuration space through each function's
// sysfs config file, read and written one dword at a time with pread and
// pwrite, so the kernel's own locking keeps our cycles whole. A function the
// kernel does not list reads as all ones, as an empty slot does on the bus.
// PCI is present when the kernel lists any function; no BIOS32 header and no
// configuration port is needed.
#pragma once

#include <cstdint>
#include <map>

#include "platform/linux/function_claims.h"
#include "platform/linux/linux_system.h"
#include "platform/linux/sysfs_pci.h"
#include "platform/platform.h"

namespace vornax {

class KernelPciAccess final : public PciConfigAccess {
 public:
  KernelPciAccess(LinuxSystem& sys, SysfsPci& pci, FunctionClaims& claims) : sys_(sys), pci_(pci), claims_(claims) {}
  ~KernelPciAccess() override;
  KernelPciAccess(const KernelPciAccess&) = delete;
  KernelPciAccess& operator=(const KernelPciAccess&) = delete;

  // Throws HardwareAccessRefused when sysfs itself is missing; false when
  // this kernel has no PCI or lists no function.
  bool detect() override;
  uint32_t read(uint16_t bus, uint16_t device, uint16_t function, uint16_t offset) override;
  void write(uint16_t bus, uint16_t device, uint16_t function, uint16_t offset, uint32_t value) override;
  // Buses the kernel lists, however sparsely the machine numbers them.
  int listed_bus_limit() override;

 private:
  int config_fd(const PciAddress& function);

  LinuxSystem& sys_;
  SysfsPci& pci_;
  FunctionClaims& claims_;
  std::map<std::string, int> config_fds_;  // by function name
};

}  // namespace vornax
