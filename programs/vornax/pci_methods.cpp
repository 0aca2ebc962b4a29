// The table of PCI access methods and the two routes to the hardware they are
// built on: the kernel's files, or the PC's ports and /dev/mem.
#include "programs/vornax/pci_methods.h"

#include <algorithm>

#include "pci/direct_pci_access.h"
#include "platform/linux/claiming_access.h"
#include "platform/linux/dev_mem_memory.h"
#include "platform/linux/function_claims.h"
#include "platform/linux/host_checks.h"
#include "platform/linux/kernel_pci_access.h"
#include "platform/linux/kernel_registers.h"
#include "platform/linux/linux_ports.h"
#include "platform/linux/sysfs_pci.h"

namespace vornax {
namespace {

// Registers through the resource files of the functions' regions, and the
// configuration method `Config`, made from the system, the kernel's list of
// functions and the claims.
template <class Config>
class KernelRoute final : public PciRoute {
 public:
  explicit KernelRoute(PciMethodHost& host)
      : pci_(host.sys),
        claims_(host.sys, pci_, host.unbind),
        registers_(host.sys, pci_, claims_),
        ports_(registers_),
        memory_(registers_),
        config_(host.sys, pci_, claims_) {}
  PortIo& ports() override { return ports_; }
  PhysicalMemory& memory() override { return memory_; }
  PciConfigAccess& config() override { return config_; }

 private:
  SysfsPci pci_;
  FunctionClaims claims_;
  KernelRegisters registers_;
  KernelPorts ports_;
  KernelMemory memory_;
  Config config_;
};

SysfsPci& loaded(SysfsPci& pci) {
  pci.load();  // without sysfs no function can be claimed, and the run goes on as on an old kernel
  return pci;
}

// The PC's ports and /dev/mem, each access told to the claims before it is
// made, and the configuration method `Config`, made from those ports, that
// memory and the console.
template <class Config>
class DirectRoute final : public PciRoute {
 public:
  explicit DirectRoute(PciMethodHost& host)
      : pci_(host.sys),
        claims_(host.sys, loaded(pci_), host.unbind),
        raw_ports_(host.sys, host.cpu),
        raw_memory_(host.sys),
        ports_(raw_ports_, pci_, claims_),
        memory_(raw_memory_, pci_, claims_),
        direct_(ports_, memory_, host.console),
        config_(direct_, pci_, claims_) {}
  PortIo& ports() override { return ports_; }
  PhysicalMemory& memory() override { return memory_; }
  PciConfigAccess& config() override { return config_; }

 private:
  SysfsPci pci_;
  FunctionClaims claims_;
  LinuxPorts raw_ports_;
  DevMemMemory raw_memory_;
  ClaimingPorts ports_;
  ClaimingMemory memory_;
  Config direct_;
  ClaimingPciAccess config_;
};

template <class Route>
std::unique_ptr<PciRoute> make_route(PciMethodHost& host) {
  return std::make_unique<Route>(host);
}

const PciMethod kMethods[] = {
    {"kernel", "configuration space and the adapters' registers through sysfs", check_kernel_pci_access_possible,
     make_route<KernelRoute<KernelPciAccess>>},
    {"direct", "the configuration ports, the BIOS32 header, I/O ports and /dev/mem", check_hardware_access_possible,
     make_route<DirectRoute<DirectPciAccess>>},
};

}  // namespace

std::span<const PciMethod> pci_methods() { return kMethods; }

const PciMethod* find_pci_method(std::string_view name) {
  for (const PciMethod& method : kMethods)
    if (method.name == name) return &method;
  return nullptr;
}

std::string pci_method_choices() {
  std::string text;
  for (size_t i = 0; i < std::size(kMethods); ++i) {
    if (i > 0) text += i + 1 == std::size(kMethods) ? " or " : ", ";
    text += "--pci=" + std::string(kMethods[i].name);
  }
  return text;
}

std::string pci_methods_help() {
  size_t width = 0;
  for (const PciMethod& method : kMethods) width = std::max(width, method.name.size());
  std::string text = "PCI access methods (--pci=METHOD; the first is the default):\n";
  for (const PciMethod& method : kMethods)
    text += "  " + std::string(method.name) + std::string(width - method.name.size() + 2, ' ') +
            std::string(method.help) + "\n";
  return text;
}

}  // namespace vornax
