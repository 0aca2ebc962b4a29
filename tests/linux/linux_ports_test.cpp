// LinuxPorts: which port ranges the kernel is asked for, that every access is
// one instruction of its width on a port already granted, the iopl fallback,
// and the refusals with their words and exit code.
#include "platform/linux/linux_ports.h"

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "linux/fake_linux_system.h"
#include "platform/linux/hardware_refusal.h"
#include "tests/support/case_name.h"

namespace vornax::test {
namespace {

using Ioperm = FakeLinuxSystem::IopermCall;

// Stands for the processor: logs each instruction, and fails the test when one
// runs on a port the kernel has not granted (the real one would fault).
class FakeCpu : public PortInstructions {
 public:
  // It must be given the same system as the LinuxPorts under test, because it judges each
  // instruction by the requests logged there.
  explicit FakeCpu(FakeLinuxSystem& sys) : sys_(sys) {}
  uint8_t inb(uint16_t port) override { return static_cast<uint8_t>(run("inb", port, 1, 0)); }
  uint16_t inw(uint16_t port) override { return static_cast<uint16_t>(run("inw", port, 2, 0)); }
  uint32_t inl(uint16_t port) override { return run("inl", port, 4, 0); }
  void outb(uint16_t port, uint8_t value) override { run("outb", port, 1, value); }
  void outw(uint16_t port, uint16_t value) override { run("outw", port, 2, value); }
  void outl(uint16_t port, uint32_t value) override { run("outl", port, 4, value); }

  std::vector<std::string> log;
  // All four bytes differ, so a result cut to the wrong width or taken from the wrong end is
  // recognisable.
  uint32_t read_value = 0xA1B2C3D4;

 private:
  // Logs the instruction first and then checks the grant, so a forbidden access still appears in
  // the log.
  uint32_t run(const char* name, uint16_t port, unsigned width, uint32_t value) {
    bool in = name[0] == 'i';
    log.push_back(in ? format_text("%s 0x%X", name, port) : format_text("%s 0x%X 0x%X", name, port, value));
    // A successful iopl opens all ports at once. The result alone is not enough: it may be 0
    // without a call ever having been made.
    bool granted = sys_.iopl_result == 0 && !sys_.iopl_calls.empty();
    for (const Ioperm& c : sys_.ioperm_calls) {
      // One granted range must cover every byte of the access. Four bytes at 0xCFC end at 0xD00,
      // just inside 0xCF8 + 8; at 0xCFE they end at 0xD02, which is why the last row of the table
      // below expects 10 ports.
      granted = granted || (sys_.ioperm_result == 0 && c.turn_on && c.first <= port && port + width <= c.first + c.count);
    }
    EXPECT_TRUE(granted) << name << " on a port not granted: " << port;
    // Shifting a 32-bit value by 32 is undefined, so width 4 has its own mask. For width 2 the
    // mask is 0xFFFF and the default value reads as 0xC3D4.
    return read_value & (width == 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1);
  }
  FakeLinuxSystem& sys_;
};

struct RangeCase {
  const char* name;
  std::function<void(PortIo&)> accesses;
  std::vector<Ioperm> requested;
  std::vector<std::string> instructions;
};

void PrintTo(const RangeCase& c, std::ostream* out) { *out << c.name; }

class PortRanges : public ::testing::TestWithParam<RangeCase> {};

// Both lists are compared whole, so an extra, missing or repeated request fails. That a request
// precedes its access is checked inside FakeCpu, at each instruction.
TEST_P(PortRanges, AsksForExactlyTheRangeInUseBeforeTheFirstAccess) {
  FakeLinuxSystem sys;
  FakeCpu cpu(sys);
  LinuxPorts ports(sys, cpu);
  GetParam().accesses(ports);
  EXPECT_EQ(sys.ioperm_calls, GetParam().requested);
  EXPECT_EQ(cpu.log, GetParam().instructions);
  EXPECT_TRUE(sys.iopl_calls.empty());
}

const RangeCase kRangeCases[] = {
    {"Mechanism1ConfigurationCycles",
     [](PortIo& p) {
       // One byte is touched, but all eight ports from 0xCF8 to 0xCFF are requested at once. The
       // five accesses that follow need no further request.
       p.in8(0xCF8);
       p.out8(0xCF8, 0x0E);
       p.in8(0xCF8);
       p.out32(0xCF8, 0x80011310);
       p.in32(0xCFC);
       p.out32(0xCFC, 0x00000007);
     },
     {{0xCF8, 8, 1}},
     {"inb 0xCF8", "outb 0xCF8 0xE", "inb 0xCF8", "outl 0xCF8 0x80011310", "inl 0xCFC", "outl 0xCFC 0x7"}},
    {"Mechanism2WindowWhileConfigurationSpaceIsEnabled",
     [](PortIo& p) {
       // A nonzero upper half of the byte at 0xCF8 switches the configuration window on. From then
       // on a port from 0xC000 to 0xCFFF belongs to the window.
       p.out8(0xCF8, 0xF6);
       p.out8(0xCFA, 0x05);
       // This is the last doubleword of the window, 0xC000 + 0x1000 - 4. The request still starts
       // at 0xC000 and covers the whole window, so the next two accesses are already granted.
       p.in32(0xCFFC);
       p.in32(0xC000);
       p.out32(0xC104, 0x00000007);
     },
     {{0xCF8, 8, 1}, {0xC000, 0x1000, 1}},
     {"outb 0xCF8 0xF6", "outb 0xCFA 0x5", "inl 0xCFFC", "inl 0xC000", "outl 0xC104 0x7"}},
    {"AdapterRegisterPortsOnlyForTheBytesOfEachAccess",
     [](PortIo& p) {
       p.in8(0xE00C);
       p.out8(0xE00C, 0x34);
       p.in16(0xE0F0);
       p.out16(0xE0F0, 0xBEEF);
       p.in32(0xE100);
       // Port 0xE102 lies within the four bytes granted for 0xE100, so no fourth request is made.
       p.in8(0xE102);
     },
     {{0xE00C, 1, 1}, {0xE0F0, 2, 1}, {0xE100, 4, 1}},
     {"inb 0xE00C", "outb 0xE00C 0x34", "inw 0xE0F0", "outw 0xE0F0 0xBEEF", "inl 0xE100", "inb 0xE102"}},
    {"AdapterPortInTheWindowRangeWhileConfigurationSpaceIsOff",
     [](PortIo& p) {
       // The same address range means two things, depending on the last byte written to 0xCF8.
       // With 0x00 port 0xC80C is an adapter register and one byte is requested; after 0xF0 the
       // access to 0xC100 requests the whole window, although it overlaps that byte. LinuxPorts
       // therefore has to follow the writes to 0xCF8.
       p.out8(0xCF8, 0x00);
       p.in8(0xC80C);
       p.out8(0xCF8, 0xF0);
       p.in32(0xC100);
     },
     {{0xCF8, 8, 1}, {0xC80C, 1, 1}, {0xC000, 0x1000, 1}},
     {"outb 0xCF8 0x0", "inb 0xC80C", "outb 0xCF8 0xF0", "inl 0xC100"}},
    {"TimerPortsOnlyWhenUsed",
     [](PortIo& p) {
       // Port 0x43 is the last of the timer's four ports, yet the request starts at 0x40, so the
       // two reads are covered by it.
       p.out8(0x43, 0x00);
       p.in8(0x40);
       p.in8(0x40);
     },
     {{0x40, 4, 1}},
     {"outb 0x43 0x0", "inb 0x40", "inb 0x40"}},
    {"AccessRunningPastAKnownRangeTakesItsLastBytesAlong",
     [](PortIo& p) { p.in32(0xCFE); },
     {{0xCF8, 10, 1}},
     {"inl 0xCFE"}},
};

INSTANTIATE_TEST_SUITE_P(Linux, PortRanges, ::testing::ValuesIn(kRangeCases),
                         CaseName{});

TEST(LinuxPorts, ReturnsWhatTheInstructionReadAtItsWidth) {
  FakeLinuxSystem sys;
  FakeCpu cpu(sys);
  LinuxPorts ports(sys, cpu);
  EXPECT_EQ(ports.in8(0xE00C), 0xD4);
  EXPECT_EQ(ports.in16(0xE00C), 0xC3D4);
  EXPECT_EQ(ports.in32(0xE00C), 0xA1B2C3D4u);
}

TEST(LinuxPorts, FallsBackToIoplOnlyWhenIopermCannotNameTheRange) {
  FakeLinuxSystem sys;
  sys.ioperm_result = -EINVAL;
  FakeCpu cpu(sys);
  LinuxPorts ports(sys, cpu);
  ports.out32(0xCF8, 0x80000000);
  ports.in32(0xC000);
  ports.in8(0xE00C);
  // ioperm is tried once only. After iopl has succeeded, the accesses to 0xC000 and 0xE00C lead to
  // no request of either kind.
  EXPECT_EQ(sys.ioperm_calls, (std::vector<Ioperm>{{0xCF8, 8, 1}}));
  // Level 3 lets an ordinary process use every port.
  EXPECT_EQ(sys.iopl_calls, std::vector<int>{3});
  EXPECT_EQ(cpu.log, (std::vector<std::string>{"outl 0xCF8 0x80000000", "inl 0xC000", "inb 0xE00C"}));
}

struct RefusalCase {
  const char* name;
  int ioperm_result;
  int iopl_result;
  std::function<void(FakeLinuxSystem&)> setup;
  std::function<void(PortIo&)> access;
  std::string message;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class PortRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(PortRefusals, EndTheRunBeforeAnyInstruction) {
  FakeLinuxSystem sys;
  sys.ioperm_result = GetParam().ioperm_result;
  sys.iopl_result = GetParam().iopl_result;
  GetParam().setup(sys);
  FakeCpu cpu(sys);
  LinuxPorts ports(sys, cpu);
  try {
    GetParam().access(ports);
    // ADD_FAILURE records the failure and goes on, so the log check after the try block still
    // runs.
    ADD_FAILURE() << "no refusal";
  } catch (const HardwareAccessRefused& refusal) {
    EXPECT_EQ(refusal.message(), GetParam().message);
    EXPECT_EQ(refusal.code(), kExitHardwareRefused);
    // Comparing the constant with the plain number pins the code that callers of the program see;
    // renumbering it would fail here.
    EXPECT_EQ(kExitHardwareRefused, 12);
  }
  EXPECT_TRUE(cpu.log.empty());
}

// The inner lambda keeps only the pointer, so the argument must outlive the table; the string
// literals used below do. The brackets mark the active mode: "[integrity] confidentiality" becomes
// "none [integrity] confidentiality".
auto locked = [](const char* mode) {
  return [mode](FakeLinuxSystem& s) { s.files[kLockdownPath].text = format_text("none %s\n", mode); };
};
auto nothing = [](FakeLinuxSystem&) {};

// The same EPERM is explained in three ways: by lockdown, by the user not being root, or, when
// neither applies, by a sandbox. The rows with an iopl result of 0 and an ioperm error other than
// EINVAL also show that there is no fallback for those errors, since iopl would have succeeded.
const RefusalCase kRefusalCases[] = {
    {"Lockdown", -EPERM, 0, locked("[integrity] confidentiality"), [](PortIo& p) { p.in8(0xCF8); },
     "ERROR: Port access to 0xCF8-0xCFF refused (ioperm: Operation not permitted). The kernel is in lockdown "
     "(integrity). Boot with lockdown off (e.g. Secure Boot disabled) to use this tool.\n"},
    {"NotRoot", -EPERM, 0,
     [](FakeLinuxSystem& s) {
       s.euid = 1000;
       s.files[kProcStatusPath].text = status_with_caps(0);
     },
     [](PortIo& p) { p.out32(0xCF8, 0x80000000); },
     "ERROR: Port access to 0xCF8-0xCFF refused (ioperm: Operation not permitted). The program runs as user 1000, "
     "not as root. Run it as root, e.g. with sudo.\n"},
    {"SandboxOnAnAdapterPort", -EPERM, 0, nothing, [](PortIo& p) { p.out8(0xE00C, 0x01); },
     "ERROR: Port access to 0xE00C refused (ioperm: Operation not permitted). A sandbox (a container or a seccomp "
     "filter) forbids it although the program holds CAP_SYS_RAWIO. Run this tool directly on the host, outside any "
     "container.\n"},
    {"KernelWithoutPortAccess", -ENOSYS, 0, nothing, [](PortIo& p) { p.in16(0xE0F0); },
     "ERROR: Port access to 0xE0F0-0xE0F1 refused (ioperm: Function not implemented). This kernel gives programs no "
     "port access (built without CONFIG_X86_IOPL_IOPERM). Use a kernel built with CONFIG_X86_IOPL_IOPERM.\n"},
    {"IoplFallbackRefusedTooInLockdown", -EINVAL, -EPERM, locked("integrity [confidentiality]"),
     [](PortIo& p) {
       // The refusal already comes at this first access, so the one after it is never reached. The
       // message names both calls, because both were tried.
       p.out8(0xCF8, 0xF0);
       p.in32(0xC000);
     },
     "ERROR: Port access to 0xCF8-0xCFF refused (ioperm: Invalid argument; iopl: Operation not permitted). The "
     "kernel is in lockdown (confidentiality). Boot with lockdown off (e.g. Secure Boot disabled) to use this "
     "tool.\n"},
    {"UnexpectedError", -ENOMEM, 0, nothing, [](PortIo& p) { p.in8(0x40); },
     "ERROR: Port access to 0x40-0x43 refused (ioperm: Cannot allocate memory). The kernel refused the request "
     "unexpectedly. Look in the kernel log (dmesg) for the reason.\n"},
};

INSTANTIATE_TEST_SUITE_P(Linux, PortRefusals, ::testing::ValuesIn(kRefusalCases),
                         CaseName{});

}  // namespace
}  // namespace vornax::test
