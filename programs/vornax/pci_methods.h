// vornax's PCI access methods, one row each: the name --pci= takes, one line
// of help, the check of this machine made before anything is touched, and how
// to make the method's route to the hardware. vornax's main, --pci=help and
// the tests all take the methods from here; the first row is the default.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/linux/linux_system.h"
#include "platform/linux/port_instructions.h"
#include "platform/platform.h"

namespace vornax {

// What a method's route is made from.
struct PciMethodHost {
  LinuxSystem& sys;
  PortInstructions& cpu;  // the processor's port instructions
  Console& console;       // the operator's console (the direct probe polls its keyboard)
  bool unbind = false;    // --unbind: drivers bound to the adapters are unbound for the run
};

// The hardware as one method reaches it: I/O ports, physical memory and PCI
// configuration space, with the run's claims on the functions it touches.
// Owns all of it; destroying it puts back what the run took.
class PciRoute {
 public:
  virtual ~PciRoute() = default;
  virtual PortIo& ports() = 0;
  virtual PhysicalMemory& memory() = 0;
  virtual PciConfigAccess& config() = 0;

  // The machine the utility runs on, over this route.
  Platform platform(TimerSource& timer, Console& console, Calendar& calendar) {
    return {ports(), memory(), timer, console, calendar, config()};
  }
};

struct PciMethod {
  std::string_view name;
  std::string_view help;
  // Throws HardwareAccessRefused when this machine or process cannot use the method.
  void (*check_host)(LinuxSystem& sys);
  std::unique_ptr<PciRoute> (*make)(PciMethodHost& host);
};

std::span<const PciMethod> pci_methods();
// The method of that name, or nullptr.
const PciMethod* find_pci_method(std::string_view name);
// Every name as --pci= takes it: "--pci=kernel or --pci=direct".
std::string pci_method_choices();
// The list vornax --pci=help shows.
std::string pci_methods_help();

}  // namespace vornax
