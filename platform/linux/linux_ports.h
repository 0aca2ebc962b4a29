// PortIo on real x86 Linux: each access is one port instruction of its width,
// made after the kernel granted this process exactly the port range in use.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>

#include "platform/linux/linux_system.h"
#include "platform/linux/port_instructions.h"
#include "platform/pc_hardware.h"
#include "platform/platform.h"

namespace vornax {

// Before the first access to a port, asks the kernel (ioperm) for the range it
// belongs to: the PCI configuration ports, the mechanism 2 window while
// configuration space is enabled, the timer ports; any other port (a family A
// adapter's register) only for the bytes of the access. Falls back to iopl(3)
// only where ioperm cannot name the range (EINVAL). A refusal throws
// HardwareAccessRefused before any instruction runs.
class LinuxPorts final : public PortIo {
 public:
  LinuxPorts(LinuxSystem& sys, PortInstructions& cpu) : sys_(sys), cpu_(cpu) {}

  uint8_t in8(uint16_t port) override;
  uint16_t in16(uint16_t port) override;
  uint32_t in32(uint16_t port) override;
  void out8(uint16_t port, uint8_t value) override;
  void out16(uint16_t port, uint16_t value) override;
  void out32(uint16_t port, uint32_t value) override;

  // Asks the kernel for the port now, as the first access would, so that
  // later accesses make no system call (a signal handler may then make them).
  void prepare(uint16_t port, unsigned width_bytes) { ensure_access(port, width_bytes); }

 private:
  void ensure_access(uint16_t port, unsigned width_bytes);
  PortRange range_to_request(uint16_t first, uint16_t last) const;
  void request(PortRange range);
  [[noreturn]] void refuse(PortRange range, const std::string& call, const std::string& error, int cause_error);

  LinuxSystem& sys_;
  PortInstructions& cpu_;
  std::bitset<0x10000> granted_;
  bool all_granted_ = false;               // iopl(3) opened every port
  bool mechanism2_window_enabled_ = false;  // last byte written to 0xCF8 had a key
};

}  // namespace vornax
