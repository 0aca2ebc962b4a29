// A refusal met in the middle of the run (here: /dev/mem for the BIOS search at
// the start of discovery) leaves the utility by way of HardwareAccessRefused,
// which the vornax main turns into its message and exit code; no layer of the
// utility may swallow it.
#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pci/direct_pci_access.h"
#include "linux/fake_linux_system.h"
#include "platform/linux/dev_mem_memory.h"
#include "platform/linux/hardware_refusal.h"
#include "platform/linux/linux_ports.h"
#include "platform/linux/monotonic_timer.h"
#include "tests/support/run_utility.h"
#include "tests/support/test_calendar.h"
#include "tests/support/test_console.h"

namespace vornax::test {
namespace {

struct NoInstructions : PortInstructions {
  uint8_t inb(uint16_t) override { return fail(); }
  uint16_t inw(uint16_t) override { return fail(); }
  uint32_t inl(uint16_t) override { return fail(); }
  void outb(uint16_t, uint8_t) override { fail(); }
  void outw(uint16_t, uint16_t) override { fail(); }
  void outl(uint16_t, uint32_t) override { fail(); }
  uint8_t fail() {
    ADD_FAILURE() << "a port instruction ran";
    return 0xFF;
  }
};

TEST(RefusalDuringRun, LeavesTheUtilityWithItsMessageAndCode) {
  FakeLinuxSystem sys;
  sys.open_result = -EPERM;
  sys.files[kLockdownPath].text = "none [integrity] confidentiality\n";
  NoInstructions cpu;
  LinuxPorts ports(sys, cpu);
  DevMemMemory memory(sys);
  MonotonicTimer timer(sys);
  TestConsole console;
  TestCalendar calendar;
  DirectPciAccess pci(ports, memory, console);
  Platform platform{ports, memory, timer, console, calendar, pci};
  try {
    run_utility(platform, {"-NIC=1"});
    ADD_FAILURE() << "the run went on without physical memory";
  } catch (const HardwareAccessRefused& refusal) {
    EXPECT_EQ(refusal.code(), 12);
    EXPECT_EQ(refusal.message(),
              "ERROR: Physical memory access to 0xE0000-0xFFFFF (BIOS area) refused (open /dev/mem: Operation not "
              "permitted). The kernel is in lockdown (integrity). Boot with lockdown off (e.g. Secure Boot disabled) "
              "to use this tool.\n");
  }
  EXPECT_NE(console.output.find("[VORNAX ver 3.15]"), std::string::npos);  // the banner came first
  EXPECT_EQ(console.output.find("NIC Bus"), std::string::npos);            // the listing never did
  EXPECT_TRUE(sys.ioperm_calls.empty());
}

}  // namespace
}  // namespace vornax::test
