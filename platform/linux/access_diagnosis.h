// Finding out why the kernel refuses port or physical memory access, and
// putting it in words an operator can act on: what was refused, the error, the
// likely cause and one fix.
#pragma once

#include <cstdint>
#include <string>

#include "common/format_text.h"
#include "platform/linux/linux_system.h"

namespace vornax {

inline constexpr const char* kLockdownPath = "/sys/kernel/security/lockdown";
inline constexpr const char* kProcStatusPath = "/proc/self/status";

// uname's machine names of the x86 processors, 32 and 64 bits.
bool is_x86_machine(const std::string& machine);

// The selected lockdown mode ("integrity", "confidentiality"), or "" when the
// kernel is not locked down or does not say.
std::string lockdown_mode(LinuxSystem& sys);

// Whether the process holds CAP_SYS_RAWIO in its effective set (bit 17 of
// CapEff); without a readable /proc, whether it runs as root.
bool holds_cap_sys_rawio(LinuxSystem& sys);

// "<cause>. <fix>." for a kernel in lockdown mode `mode`.
std::string lockdown_cause(const std::string& mode);

// "<cause>. <fix>." for a process without CAP_SYS_RAWIO.
std::string rights_cause(LinuxSystem& sys);

// "<cause>. <fix>." for a permission error (EPERM, EACCES) from ioperm, iopl or
// /dev/mem: lockdown, missing rights, or else a sandbox.
std::string permission_cause(LinuxSystem& sys);

// "ERROR: <what> refused (<call>: <error text>). <cause and fix>\n"
std::string refusal_message(const std::string& what, const std::string& call, const std::string& error,
                            const std::string& cause_and_fix);

// strerror's text for an errno value.
std::string error_text(int error);

}  // namespace vornax
