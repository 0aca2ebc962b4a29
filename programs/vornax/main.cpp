// The vornax executable: the utility on a real x86 PC under Linux. PCI is
// reached through the kernel (sysfs) by default, or directly through the
// configuration ports, I/O ports and /dev/mem with --pci=direct. Before the
// utility runs, drivers that a killed run left unbound are bound again. With
// --capture=FILE the adapters are read into a vornax-sim machine file instead.
#include <cstdio>
#include <memory>
#include <vector>

#include "app/command_line.h"
#include "app/run_sequence.h"
#include "platform/host_calendar.h"
#include "platform/host_console.h"
#include "platform/linux/hardware_refusal.h"
#include "platform/linux/host_checks.h"
#include "platform/linux/monotonic_timer.h"
#include "platform/linux/port_instructions.h"
#include "platform/linux/real_linux_system.h"
#include "platform/linux/unbind_recovery.h"
#include "programs/front_options.h"
#include "programs/vornax/capture_file.h"
#include "programs/vornax/pci_methods.h"
#include "programs/vornax/vornax_command_line.h"

namespace {

using namespace vornax;

constexpr int kExitCodeMask = 0xFF;

int run_utility(const PciMethod& method, PciMethodHost& host, Calendar& calendar, const VornaxOptions& options,
                UtilityArgs& args) {
  std::unique_ptr<PciRoute> route = method.make(host);
  MonotonicTimer timer(host.sys);
  Platform platform = route->platform(timer, host.console, calendar);
  if (!options.capture.empty())
    return capture_to_file(platform, prescan_override_id(args.argc(), args.argv.data()), options.capture);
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
  try {
    if (options.rebind)
      check_kernel_pci_access_possible(sys);
    else
      options.pci->check_host(sys);
  } catch (const HardwareAccessRefused& refusal) {
    console.write(refusal.message());
    return refusal.code();
  }
  X86PortInstructions cpu;
  const RebindOutcome rebound = rebind_left_drivers(sys, cpu, options.rebind);
  if (options.rebind) return rebound.not_bound == 0 ? 0 : kExitHardwareRefused;
  PciMethodHost host{sys, cpu, console, options.unbind};
  try {
    return run_utility(*options.pci, host, calendar, options, args) & kExitCodeMask;
  } catch (const HardwareAccessRefused& refusal) {
    // Progress lines often end without a line feed; start the refusal on a line of its own.
    console.write("\n");
    console.write(refusal.message());
    return refusal.code();
  }
}
