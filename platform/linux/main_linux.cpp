// The vornax executable: the utility on a real x86 PC under Linux, with the
// ports, physical memory and timer that the kernel grants this process.
#include "app/run_sequence.h"
#include "pci/direct_pci_access.h"
#include "platform/host_calendar.h"
#include "platform/host_console.h"
#include "platform/linux/dev_mem_memory.h"
#include "platform/linux/hardware_refusal.h"
#include "platform/linux/host_checks.h"
#include "platform/linux/linux_ports.h"
#include "platform/linux/monotonic_timer.h"
#include "platform/linux/port_instructions.h"
#include "platform/linux/real_linux_system.h"

int main(int argc, char** argv) {
  vornax::RealLinuxSystem sys;
  vornax::HostConsole console;
  vornax::HostCalendar calendar;
  try {
    vornax::check_hardware_access_possible(sys);
  } catch (const vornax::HardwareAccessRefused& refusal) {
    console.write(refusal.message());
    return refusal.code();
  }
  try {
    vornax::X86PortInstructions cpu;
    vornax::LinuxPorts ports(sys, cpu);
    vornax::DevMemMemory memory(sys);
    vornax::MonotonicTimer timer(sys);
    vornax::DirectPciAccess pci(ports, memory, timer, console, calendar);
    vornax::Platform platform{ports, memory, timer, console, calendar, pci};
    return vornax::run_program(platform, argc, argv) & 0xFF;
  } catch (const vornax::HardwareAccessRefused& refusal) {
    // Progress lines often end without a line feed; start the refusal on a line of its own.
    console.write("\n");
    console.write(refusal.message());
    return refusal.code();
  }
}
