// Causes of refused hardware access: the processor, the process's rights, the
// kernel's lockdown, and the wording of the refusal.
#include "platform/linux/access_diagnosis.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace vornax {
namespace {

// CAP_SYS_RAWIO from <linux/capability.h>: ioperm, iopl and /dev/mem need it.
constexpr unsigned kCapSysRawio = 17;

}  // namespace

std::string error_text(int error) { return std::strerror(error); }

bool is_x86_machine(const std::string& machine) {
  return machine == "x86_64" || machine == "i386" || machine == "i486" || machine == "i586" || machine == "i686";
}

// An unreadable file, a line without brackets and an active "none" all give the same empty string,
// so callers need only test for empty.
std::string lockdown_mode(LinuxSystem& sys) {
  // The file lists the modes with the active one in brackets: "none [integrity] confidentiality".
  FileText file = sys.read_small_file(kLockdownPath);
  if (!file.ok) return "";
  std::size_t open = file.text.find('[');
  // If '[' was not found, this search starts at npos and finds nothing either, so the test below
  // covers both.
  std::size_t close = file.text.find(']', open);
  if (open == std::string::npos || close == std::string::npos) return "";
  // For "none [integrity] confidentiality", open is 5 and close is 15, so 9 characters from
  // position 6 give "integrity".
  std::string mode = file.text.substr(open + 1, close - open - 1);
  return mode == "none" ? "" : mode;
}

bool holds_cap_sys_rawio(LinuxSystem& sys) {
  FileText status = sys.read_small_file(kProcStatusPath);
  // The leading line break ties the match to the start of a line.
  constexpr std::string_view kField = "\nCapEff:";
  std::size_t at = status.ok ? status.text.find(kField) : std::string::npos;
  if (at == std::string::npos) return sys.geteuid() == 0;
  // strtoull skips the blank space after the colon, reads the hexadecimal mask and stops at the
  // line's end.
  unsigned long long effective = std::strtoull(status.text.c_str() + at + kField.size(), nullptr, 16);
  // A mask of 20000 (hex) shifted by 17 leaves 1, so the capability is held; 1ffff leaves 0.
  return (effective >> kCapSysRawio) & 1u;
}

std::string lockdown_cause(const std::string& mode) {
  return format_text("The kernel is in lockdown (%s). Boot with lockdown off (e.g. Secure Boot disabled) to use this tool.",
                     mode.c_str());
}

// Expects that the caller already found the capability missing: it looks only at the effective
// user to choose between the two texts.
std::string rights_cause(LinuxSystem& sys) {
  uid_t euid = sys.geteuid();
  if (euid != 0) {
    return format_text("The program runs as user %u, not as root. Run it as root, e.g. with sudo.",
                       static_cast<unsigned>(euid));
  }
  return "The program runs as root but without the CAP_SYS_RAWIO capability, as in a container. "
         "Run it as root on the host, or in a privileged container (e.g. docker run --privileged).";
}

// Lockdown is asked about first because it refuses even a process that holds the capability, and
// advice about rights would not help there. The sandbox is what remains when both checks find
// nothing.
std::string permission_cause(LinuxSystem& sys) {
  std::string lockdown = lockdown_mode(sys);
  if (!lockdown.empty()) return lockdown_cause(lockdown);
  if (!holds_cap_sys_rawio(sys)) return rights_cause(sys);
  return "A sandbox (a container or a seccomp filter) forbids it although the program holds CAP_SYS_RAWIO. "
         "Run this tool directly on the host, outside any container.";
}

std::string refusal_message(const std::string& what, const std::string& call, const std::string& error,
                            const std::string& cause_and_fix) {
  return "ERROR: " + what + " refused (" + call + ": " + error + "). " + cause_and_fix + "\n";
}

}  // namespace vornax
