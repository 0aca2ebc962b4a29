// The refusals made before the utility starts: the exact words, the exit code,
// and that deciding them touches no port and no physical memory.
#include "platform/linux/host_checks.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "linux/fake_linux_system.h"
#include "platform/linux/hardware_refusal.h"
#include "tests/support/case_name.h"

namespace vornax::test {
namespace {

// Each row starts from a fresh FakeLinuxSystem that passes both checks when left alone, as the
// rows with an empty setup show. The setup therefore changes only what the case is about, and one
// shared test body compares the outcome with the message.
struct HostCase {
  const char* name;
  std::function<void(FakeLinuxSystem&)> setup;
  std::string message;  // empty: access is possible
  // Rows that end after the message get this default, the check for port and physical memory
  // access. The kernel method's rows put their own function in fourth place.
  void (*check)(LinuxSystem&) = check_hardware_access_possible;  // or the kernel method's
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of HostCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const HostCase& c, std::ostream* out) { *out << c.name; }

class HostChecks : public ::testing::TestWithParam<HostCase> {};

TEST_P(HostChecks, RefusesWithAnActionableMessageOrLetsTheRunStart) {
  FakeLinuxSystem sys;
  GetParam().setup(sys);
  // These two start as the result of a check that returns normally, so the comparisons below serve
  // allowed and refused cases alike.
  std::string message;
  int code = 0;
  try {
    GetParam().check(sys);
  } catch (const HardwareAccessRefused& refusal) {
    message = refusal.message();
    code = refusal.code();
  }
  EXPECT_EQ(message, GetParam().message);
  // The code follows from the message: an empty one means 0, any other means 12. A row thus has no
  // code of its own to keep in step.
  EXPECT_EQ(code, GetParam().message.empty() ? 0 : 12);
  // The three logs must stay empty in allowed cases too. Reading the lockdown and status texts
  // does not count as an open here, otherwise the rows that depend on those texts would fail.
  EXPECT_TRUE(sys.ioperm_calls.empty());
  EXPECT_TRUE(sys.iopl_calls.empty());
  EXPECT_TRUE(sys.opens.empty());
}

const HostCase kHostCases[] = {
    {"RootOnUnlockedX86", [](FakeLinuxSystem&) {}, ""},
    {"LockdownFileMissing", [](FakeLinuxSystem& s) { s.files.erase(kLockdownPath); }, ""},
    {"NoProcStatusButRoot", [](FakeLinuxSystem& s) { s.files.erase(kProcStatusPath); }, ""},
    {"I686IsX86", [](FakeLinuxSystem& s) { s.machine_name = "i686"; }, ""},
    {"NotX86",
     [](FakeLinuxSystem& s) { s.machine_name = "aarch64"; },
     "ERROR: Port and physical memory access refused (uname: the machine is aarch64, not x86). The adapters are "
     "reached with x86 port instructions. Run this tool on an x86 PC (vornax-sim runs anywhere).\n"},
    {"OrdinaryUser",
     [](FakeLinuxSystem& s) {
       // The user id alone does not decide: UserGrantedRawio has the same id and passes. The
       // capability set has to be emptied as well to get this refusal.
       s.euid = 1000;
       s.files[kProcStatusPath].text = status_with_caps(0);
     },
     "ERROR: Port and physical memory access refused (capabilities: CAP_SYS_RAWIO not held). The program runs as "
     "user 1000, not as root. Run it as root, e.g. with sudo.\n"},
    {"OrdinaryUserWithoutProc",
     [](FakeLinuxSystem& s) {
       s.euid = 1000;
       // With no status file to read, the user id settles it: user 1000 is refused with the same
       // words as above, while root passes in NoProcStatusButRoot.
       s.files.erase(kProcStatusPath);
     },
     "ERROR: Port and physical memory access refused (capabilities: CAP_SYS_RAWIO not held). The program runs as "
     "user 1000, not as root. Run it as root, e.g. with sudo.\n"},
    {"RootWithoutRawio",
     [](FakeLinuxSystem& s) { s.files[kProcStatusPath].text = status_with_caps(kCapsWithoutRawio); },
     "ERROR: Port and physical memory access refused (capabilities: CAP_SYS_RAWIO not held). The program runs as "
     "root but without the CAP_SYS_RAWIO capability, as in a container. Run it as root on the host, or in a "
     "privileged container (e.g. docker run --privileged).\n"},
    {"UserGrantedRawio",
     [](FakeLinuxSystem& s) {
       s.euid = 1000;
       // CAP_SYS_RAWIO is capability number 17, so its mask is 1 << 17 = 0x20000. Holding that
       // single bit is enough without being root.
       s.files[kProcStatusPath].text = status_with_caps(1ull << 17);
     },
     ""},
    {"LockdownIntegrity",
     [](FakeLinuxSystem& s) { s.files[kLockdownPath].text = "none [integrity] confidentiality\n"; },
     "ERROR: Port and physical memory access refused (/sys/kernel/security/lockdown: integrity). The kernel is in "
     "lockdown (integrity). Boot with lockdown off (e.g. Secure Boot disabled) to use this tool.\n"},
    {"LockdownConfidentiality",
     [](FakeLinuxSystem& s) { s.files[kLockdownPath].text = "none integrity [confidentiality]\n"; },
     "ERROR: Port and physical memory access refused (/sys/kernel/security/lockdown: confidentiality). The kernel "
     "is in lockdown (confidentiality). Boot with lockdown off (e.g. Secure Boot disabled) to use this tool.\n"},
    {"WrongMachineIsReportedFirst",
     [](FakeLinuxSystem& s) {
       // Machine, capability and lockdown would each justify a refusal here, yet only the machine
       // may be named: becoming root or unlocking the kernel would not help on it.
       s.machine_name = "riscv64";
       s.euid = 1000;
       s.files[kProcStatusPath].text = status_with_caps(0);
       s.files[kLockdownPath].text = "none [integrity] confidentiality\n";
     },
     "ERROR: Port and physical memory access refused (uname: the machine is riscv64, not x86). The adapters are "
     "reached with x86 port instructions. Run this tool on an x86 PC (vornax-sim runs anywhere).\n"},
    // The kernel method needs root and an unlocked kernel, not CAP_SYS_RAWIO.
    {"KernelMethodRoot", [](FakeLinuxSystem&) {}, "", check_kernel_pci_access_possible},
    {"KernelMethodRootWithoutRawio",
     [](FakeLinuxSystem& s) { s.files[kProcStatusPath].text = status_with_caps(kCapsWithoutRawio); }, "",
     check_kernel_pci_access_possible},
    {"KernelMethodOrdinaryUser", [](FakeLinuxSystem& s) { s.euid = 1000; },
     "ERROR: PCI access through the kernel refused (geteuid: user 1000, not root). The kernel's PCI configuration "
     "and resource files belong to root. Run it as root, e.g. with sudo.\n",
     check_kernel_pci_access_possible},
    {"KernelMethodLockdown",
     [](FakeLinuxSystem& s) { s.files[kLockdownPath].text = "none [integrity] confidentiality\n"; },
     "ERROR: PCI access through the kernel refused (/sys/kernel/security/lockdown: integrity). The kernel is in "
     "lockdown (integrity). Boot with lockdown off (e.g. Secure Boot disabled) to use this tool.\n",
     check_kernel_pci_access_possible},
};

// gtest needs the generated names to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Linux, HostChecks, ::testing::ValuesIn(kHostCases),
                         CaseName{});

}  // namespace
}  // namespace vornax::test
