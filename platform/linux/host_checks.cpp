// Up-front refusals, in the order an operator would fix them: the wrong kind of
// machine, then missing rights, then a locked-down kernel.
#include "platform/linux/host_checks.h"

#include <string>

#include "platform/linux/access_diagnosis.h"
#include "platform/linux/hardware_refusal.h"

namespace vornax {
namespace {

// Stops a run early by throwing HardwareAccessRefused for the first obstacle found, and simply
// returns when there is none. One check is for direct use of ports and memory, the other for the
// kernel's PCI files. They differ in the rights they ask for, and both end with the lockdown test.
constexpr const char* kWhat = "Port and physical memory access";
constexpr const char* kKernelWhat = "PCI access through the kernel";

}  // namespace

void check_hardware_access_possible(LinuxSystem& sys) {
  std::string machine = sys.machine();
  if (!is_x86_machine(machine)) {
    throw HardwareAccessRefused(refusal_message(
        kWhat, "uname", "the machine is " + machine + ", not x86",
        "The adapters are reached with x86 port instructions. Run this tool on an x86 PC (vornax-sim runs anywhere)."));
  }
  // The capability is tested rather than the user, because root in a container can lack it.
  if (!holds_cap_sys_rawio(sys)) {
    throw HardwareAccessRefused(refusal_message(kWhat, "capabilities", "CAP_SYS_RAWIO not held", rights_cause(sys)));
  }
  std::string lockdown = lockdown_mode(sys);
  if (!lockdown.empty()) {
    throw HardwareAccessRefused(refusal_message(kWhat, kLockdownPath, lockdown, lockdown_cause(lockdown)));
  }
}

void check_kernel_pci_access_possible(LinuxSystem& sys) {
  uid_t euid = sys.geteuid();
  if (euid != 0) {
    throw HardwareAccessRefused(refusal_message(
        kKernelWhat, "geteuid", format_text("user %u, not root", static_cast<unsigned>(euid)),
        "The kernel's PCI configuration and resource files belong to root. Run it as root, e.g. with sudo."));
  }
  // An empty mode means that no lockdown was found; otherwise the mode itself is shown as the
  // error.
  std::string lockdown = lockdown_mode(sys);
  if (!lockdown.empty()) {
    throw HardwareAccessRefused(refusal_message(kKernelWhat, kLockdownPath, lockdown, lockdown_cause(lockdown)));
  }
}

}  // namespace vornax
