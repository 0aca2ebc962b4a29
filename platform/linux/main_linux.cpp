// The vornax executable: the utility on a real x86 PC under Linux. PCI is
// reached through the kernel (sysfs) by default, or directly through the
// configuration ports, I/O ports and /dev/mem with --pci=direct. Before the
// utility runs, drivers that a killed run left unbound are bound again.
#include <cstdio>
#include <vector>

#include "app/run_sequence.h"
#include "pci/direct_pci_access.h"
#include "platform/host_calendar.h"
#include "platform/front_options.h"
#include "platform/host_console.h"
#include "platform/linux/claiming_access.h"
#include "platform/linux/dev_mem_memory.h"
#include "platform/linux/function_claims.h"
#include "platform/linux/hardware_refusal.h"
#include "platform/linux/host_checks.h"
#include "platform/linux/kernel_pci_access.h"
#include "platform/linux/kernel_registers.h"
#include "platform/linux/linux_ports.h"
#include "platform/linux/monotonic_timer.h"
#include "platform/linux/port_instructions.h"
#include "platform/linux/real_linux_system.h"
#include "platform/linux/sysfs_pci.h"
#include "platform/linux/unbind_recovery.h"
#include "platform/linux/vornax_command_line.h"

namespace {

using namespace vornax;

constexpr int kExitCodeMask = 0xFF;

int run_through_kernel(RealLinuxSystem& sys, Console& console, Calendar& calendar, const VornaxOptions& options,
                       UtilityArgs& args) {
  SysfsPci pci(sys);
  FunctionClaims claims(sys, pci, options.unbind);
  KernelRegisters registers(sys, pci, claims);
  KernelPorts ports(registers);
  KernelMemory memory(registers);
  MonotonicTimer timer(sys);
  KernelPciAccess access(sys, pci, claims);
  Platform platform{ports, memory, timer, console, calendar, access};
  return run_program(platform, args.argc(), args.argv.data(), RunSettings{options.parallel});
}

int run_direct(RealLinuxSystem& sys, Console& console, Calendar& calendar, const VornaxOptions& options,
               UtilityArgs& args) {
  SysfsPci pci(sys);
  pci.load();  // without sysfs no function can be claimed, and the run goes on as on an old kernel
  FunctionClaims claims(sys, pci, options.unbind);
  X86PortInstructions cpu;
  LinuxPorts raw_ports(sys, cpu);
  DevMemMemory raw_memory(sys);
  ClaimingPorts ports(raw_ports, pci, claims);
  ClaimingMemory memory(raw_memory, pci, claims);
  MonotonicTimer timer(sys);
  DirectPciAccess direct(ports, memory, console);
  ClaimingPciAccess access(direct, pci, claims);
  Platform platform{ports, memory, timer, console, calendar, access};
  return run_program(platform, args.argc(), args.argv.data(), RunSettings{options.parallel});
}

}  // namespace

int main(int argc, char** argv) {
  VornaxOptions options;
  if (const auto code = own_options_end_run(argc, argv, options, stdout, stderr)) return *code;
  RealLinuxSystem sys;
  HostConsole console;
  HostCalendar calendar;
  UtilityArgs args(argc > 0 ? argv[0] : "vornax", options.utility_args);
  const bool kernel = options.pci == PciMethod::kKernel || options.rebind;
  try {
    if (kernel)
      check_kernel_pci_access_possible(sys);
    else
      check_hardware_access_possible(sys);
  } catch (const HardwareAccessRefused& refusal) {
    console.write(refusal.message());
    return refusal.code();
  }
  X86PortInstructions cpu;
  const RebindOutcome rebound = rebind_left_drivers(sys, cpu, options.rebind);
  if (options.rebind) return rebound.not_bound == 0 ? 0 : kExitHardwareRefused;
  try {
    return (kernel ? run_through_kernel(sys, console, calendar, options, args) : run_direct(sys, console, calendar, options, args)) &
           kExitCodeMask;
  } catch (const HardwareAccessRefused& refusal) {
    // Progress lines often end without a line feed; start the refusal on a line of its own.
    console.write("\n");
    console.write(refusal.message());
    return refusal.code();
  }
}
