// Up-front refusals, in the order an operator would fix them: the wrong kind of
// machine, then missing rights, then a locked-down kernel.
#include "platform/linux/host_checks.h"

#include <string>

#include "platform/linux/access_diagnosis.h"
#include "platform/linux/hardware_refusal.h"

namespace vornax {
namespace {

constexpr const char* kWhat = "Port and physical memory access";

}  // namespace

void check_hardware_access_possible(LinuxSystem& sys) {
  std::string machine = sys.machine();
  if (!is_x86_machine(machine)) {
    throw HardwareAccessRefused(refusal_message(
        kWhat, "uname", "the machine is " + machine + ", not x86",
        "The adapters are reached with x86 port instructions. Run this tool on an x86 PC (vornax-sim runs anywhere)."));
  }
  if (!holds_cap_sys_rawio(sys)) {
    throw HardwareAccessRefused(refusal_message(kWhat, "capabilities", "CAP_SYS_RAWIO not held", rights_cause(sys)));
  }
  std::string lockdown = lockdown_mode(sys);
  if (!lockdown.empty()) {
    throw HardwareAccessRefused(refusal_message(kWhat, kLockdownPath, lockdown, lockdown_cause(lockdown)));
  }
}

}  // namespace vornax
