// The checks made before the utility starts: can this process reach I/O ports
// and physical memory at all on this machine?
#pragma once

#include "platform/linux/linux_system.h"

namespace vornax {

// Throws HardwareAccessRefused when the machine is not x86, the process lacks
// CAP_SYS_RAWIO, or the kernel is in lockdown. Touches no hardware.
void check_hardware_access_possible(LinuxSystem& sys);

// Throws HardwareAccessRefused when the process is not root (the kernel's PCI
// configuration and resource files are root's) or the kernel is in lockdown
// (which closes them to root too). Touches no hardware.
void check_kernel_pci_access_possible(LinuxSystem& sys);

}  // namespace vornax
