// One run of vornax on a simulated PC behind the fake kernel, through one PCI
// access method of vornax's table, put together as the vornax main does:
// drivers a killed run left unbound are bound again first, then the method's
// route is made (its functions claimed, the release armed from the start) and
// the utility runs over it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/run_sequence.h"
#include "e2e/sim_run.h"
#include "linux/sim_kernel.h"
#include "platform/linux/hardware_refusal.h"
#include "files/work_dir.h"
#include "programs/vornax/pci_methods.h"
#include "platform/linux/sysfs_pci.h"
#include "platform/linux/unbind_recovery.h"

namespace vornax::test {

inline const PciAddress kFirstAdapter{0, 0, 3, 0};  // sample_bench's adapter 1 (family A, 256 words)

struct MethodRun {
  MethodRun(const PciMethod& m, const sim::MachineConfig& c, WorkDir dir = {})
      : method(m), config(c), t(c), sys(t.machine, c), cpu(sys), directory(std::move(dir)) {}

  int run(std::vector<std::string> args, bool unbind = false) {
    rebind_left_drivers(sys, cpu, false);
    int code = 0;
    try {
      PciMethodHost host{sys, cpu, t.console, unbind};
      std::unique_ptr<PciRoute> route = method.make(host);
      Platform platform = route->platform(t.platform().timer, t.console, t.calendar);
      code = run_utility(platform, std::move(args), RunSettings{false, directory}) & 0xFF;
    } catch (const HardwareAccessRefused& refusal) {
      refusal_text = refusal.message();
      code = refusal.code();
    }
    if (check_violations) {
      EXPECT_EQ(t.machine.violations(), 0u) << ::testing::PrintToString(t.machine.violation_messages());
    }
    return code;
  }
  const std::string& output() const { return t.console.output; }
  uint16_t command(size_t adapter) { return t.machine.adapter(adapter).function->command(); }

  const PciMethod& method;
  sim::MachineConfig config;
  TestMachine t;
  SimKernel sys;
  SimKernel::BusInstructions cpu;
  std::string refusal_text;
  bool check_violations = true;  // a run cut short in the middle of a command leaves one
  WorkDir directory;             // where the run's files are
};

// Through the kernel method, vornax's default.
struct KernelRun : MethodRun {
  explicit KernelRun(const sim::MachineConfig& c, WorkDir dir = {}) : MethodRun(*find_pci_method("kernel"), c, std::move(dir)) {}
};

}  // namespace vornax::test
