// The PCI functions this run works on. Before the first access to a function
// (a configuration write, a register access) its driver is looked up: a bound
// driver is refused, or with --unbind unbound for the run. At the end, and on
// every way out, each function's command register goes back to what the run
// found, then each unbound driver is bound again (it sets the command register
// it needs itself).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/linux/linux_system.h"
#include "platform/linux/sysfs_pci.h"

namespace vornax {

class FunctionClaims {
 public:
  FunctionClaims(LinuxSystem& sys, SysfsPci& pci, bool unbind_allowed);
  ~FunctionClaims();
  FunctionClaims(const FunctionClaims&) = delete;
  FunctionClaims& operator=(const FunctionClaims&) = delete;

  // Before the run's first access to `function`; throws HardwareAccessRefused
  // for a bound driver without --unbind, or when the kernel refuses the unbinding.
  void claim(const PciAddress& function);
  // Command registers back, drivers bound again; once. Makes only system calls
  // on data prepared by claim(), so a signal handler may call it.
  void release();

 private:
  struct Claim {
    PciAddress function;
    int config_fd = -1;
    uint16_t command = 0;     // as found (after any unbinding)
    bool command_known = false;
    std::string address;      // "0000:03:00.0"
    std::string bind_path;    // "" when no driver was unbound
    std::string bound_note;   // told on standard error after binding again
    std::string failed_note;  // told when the kernel would not bind it again
  };

  void unbind(Claim& claim, const PciBinding& binding);

  LinuxSystem& sys_;
  SysfsPci& pci_;
  bool unbind_allowed_;
  std::vector<Claim> claims_;
  bool released_ = false;
};

}  // namespace vornax
