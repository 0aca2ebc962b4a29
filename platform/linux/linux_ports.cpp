// Port permission bookkeeping and the refusal messages of port access.
#include "platform/linux/linux_ports.h"

#include <cerrno>

#include "platform/linux/access_diagnosis.h"
#include "platform/linux/hardware_refusal.h"

namespace vornax {
namespace {

// iopl level 3 lets this process use every port.
constexpr int kIoplAllPorts = 3;

bool contains(PortRange range, uint16_t first, uint16_t last) { return range.first <= first && last <= range.last; }

std::string range_text(PortRange range) {
  if (range.first == range.last) return format_text("0x%X", range.first);
  return format_text("0x%X-0x%X", range.first, range.last);
}

std::string cause_of(LinuxSystem& sys, int error) {
  switch (error) {
    case EPERM:
    case EACCES:
      return permission_cause(sys);
    case ENOSYS:
      return "This kernel gives programs no port access (built without CONFIG_X86_IOPL_IOPERM). "
             "Use a kernel built with CONFIG_X86_IOPL_IOPERM.";
    default:
      return "The kernel refused the request unexpectedly. Look in the kernel log (dmesg) for the reason.";
  }
}

}  // namespace

uint8_t LinuxPorts::in8(uint16_t port) {
  ensure_access(port, 1);
  return cpu_.inb(port);
}

uint16_t LinuxPorts::in16(uint16_t port) {
  ensure_access(port, 2);
  return cpu_.inw(port);
}

uint32_t LinuxPorts::in32(uint16_t port) {
  ensure_access(port, 4);
  return cpu_.inl(port);
}

void LinuxPorts::out8(uint16_t port, uint8_t value) {
  ensure_access(port, 1);
  cpu_.outb(port, value);
  if (port == kPciAddressPort) mechanism2_window_enabled_ = (value & kPciMechanism2KeyMask) != 0;
}

void LinuxPorts::out16(uint16_t port, uint16_t value) {
  ensure_access(port, 2);
  cpu_.outw(port, value);
}

void LinuxPorts::out32(uint16_t port, uint32_t value) {
  ensure_access(port, 4);
  cpu_.outl(port, value);
}

void LinuxPorts::ensure_access(uint16_t port, unsigned width_bytes) {
  if (all_granted_) return;
  // An access at the top of the port space ends at 0xFFFF.
  unsigned end = port + width_bytes - 1;
  uint16_t last = end > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(end);
  bool missing = false;
  for (unsigned p = port; p <= last; ++p) missing = missing || !granted_[p];
  if (missing) request(range_to_request(port, last));
}

PortRange LinuxPorts::range_to_request(uint16_t first, uint16_t last) const {
  PortRange range{first, last};
  for (PortRange known : {kPciConfigPorts, kTimerPorts}) {
    if (contains(known, first, first)) range = known;
  }
  if (mechanism2_window_enabled_ && contains(kPciMechanism2Window, first, first)) range = kPciMechanism2Window;
  // An access that runs past the end of a known range takes its last bytes along.
  if (range.last < last) range.last = last;
  return range;
}

void LinuxPorts::request(PortRange range) {
  unsigned long count = static_cast<unsigned long>(range.last) - range.first + 1;
  int rc = sys_.ioperm(range.first, count, 1);
  if (rc == 0) {
    sys_.note_access("ioperm " + range_text(range));
    for (unsigned p = range.first; p <= range.last; ++p) granted_[p] = true;
    return;
  }
  if (rc != -EINVAL) refuse(range, "ioperm", error_text(-rc), -rc);
  // Kernels whose ioperm bitmap stops short of this range: raise the I/O
  // privilege level instead, which covers every port.
  int level_rc = sys_.iopl(kIoplAllPorts);
  if (level_rc != 0) {
    refuse(range, "ioperm", error_text(EINVAL) + "; iopl: " + error_text(-level_rc), -level_rc);
  }
  sys_.note_access("iopl 3 (every port)");
  all_granted_ = true;
}

void LinuxPorts::refuse(PortRange range, const std::string& call, const std::string& error, int cause_error) {
  throw HardwareAccessRefused(
      refusal_message("Port access to " + range_text(range), call, error, cause_of(sys_, cause_error)));
}

}  // namespace vornax
