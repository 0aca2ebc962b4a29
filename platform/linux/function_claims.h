// The PCI functions this run works on. Before the first access to a function
// (a configuration write, a register access) its driver is looked up: a bound
// driver is refused, or with --unbind unbound for the run, after the record in
// /run names it. On every way out (the end, an error, a terminating signal)
// each function is put back in this order: the lines of its EEPROM control
// register at rest, through the route the run reached it by; its command
// register as the run found it; then its driver bound again (which sets the
// command register it needs itself). The release joins the exit registry at
// construction, before any unbinding, so no instant is uncovered; a signal the
// run was started with ignored ends it too while the claims live.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/exit_releases.h"
#include "platform/linux/linux_system.h"
#include "platform/linux/register_route.h"
#include "platform/linux/sysfs_pci.h"
#include "platform/linux/unbind_record.h"

namespace vornax {

class FunctionClaims {
 public:
  FunctionClaims(LinuxSystem& sys, SysfsPci& pci, bool unbind_allowed,
                 std::string record_directory = kUnbindRecordDirectory);
  ~FunctionClaims();
  FunctionClaims(const FunctionClaims&) = delete;
  FunctionClaims& operator=(const FunctionClaims&) = delete;

  // Before the run's first access to `function`; throws HardwareAccessRefused
  // for a bound driver without --unbind, or when the kernel refuses the
  // unbinding or the record cannot be written.
  void claim(const PciAddress& function);
  // Before the first access to the register the run reaches in a claimed
  // function's region (its EEPROM control register): where it is (noted in the
  // record) and the route to it, ready for use. Later calls for the function
  // change nothing. Throws HardwareAccessRefused when the record cannot be written.
  void note_register(const PciAddress& function, const RegisterPlace& place, std::unique_ptr<RegisterRoute> route);
  // Puts the lines of every noted register at rest and forgets the routes:
  // the owner of the routes calls it before it closes them.
  void rest_registers();

 private:
  struct Claim {
    PciAddress function;
    int config_fd = -1;
    uint16_t command = 0;  // as found (after any unbinding)
    bool command_known = false;
    bool place_noted = false;
    std::unique_ptr<RegisterRoute> route;  // while the run can reach the register
    std::string address;      // "0000:03:00.0"
    std::string bind_path;    // "" when no driver was unbound
    std::string bound_note;   // told on standard error after binding again
    std::string failed_note;  // told when the kernel would not bind it again
  };

  Claim* find(const PciAddress& function);
  void unbind(Claim& claim, const PciBinding& binding);
  void read_command(Claim& claim);
  void write_record(const std::string& what);
  RecordedFunction* recorded(const PciAddress& function);
  // Everything back, in order. Makes only system calls on data prepared
  // beforehand: the exit registry runs it from a signal handler too.
  void put_back();
  static void release(void* claims) { static_cast<FunctionClaims*>(claims)->put_back(); }

  LinuxSystem& sys_;
  SysfsPci& pci_;
  bool unbind_allowed_;
  std::vector<Claim> claims_;
  UnbindRecord record_;
  UnbindRecordFile record_file_;
  ExitRelease on_way_out_;  // last: joins once everything it reads exists
};

}  // namespace vornax
