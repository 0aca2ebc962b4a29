// Configuration dwords through sysfs, and the refusals on the way.
#include "platform/linux/kernel_pci_access.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

#include "platform/linux/access_diagnosis.h"
#include "platform/linux/hardware_refusal.h"

namespace vornax {
namespace {

// Carries out configuration reads and writes as four-byte transfers on the sysfs config file of
// each function. The numbers given become an address in domain 0; when that is not listed, a read
// returns all ones and a write is dropped, as on a bus where no device answers. Files are opened
// on first use, kept by function name and closed in the destructor. A failed open or transfer
// throws HardwareAccessRefused.
constexpr uint16_t kDwordAlign = 0xFFFC;
constexpr uint32_t kAbsent = 0xFFFFFFFF;
constexpr std::size_t kDword = 4;
constexpr uint16_t kScanDomain = 0;  // bus, device and function name a function of the first domain

PciAddress address_of(uint16_t bus, uint16_t device, uint16_t function) {
  return {kScanDomain, static_cast<uint8_t>(bus), static_cast<uint8_t>(device), static_cast<uint8_t>(function)};
}

std::string file_cause(LinuxSystem& sys, int error) {
  if (error == EPERM || error == EACCES) return permission_cause(sys);
  return "The kernel refused the request unexpectedly. Look in the kernel log (dmesg) for the reason.";
}

}  // namespace

KernelPciAccess::~KernelPciAccess() {
  for (const auto& [name, fd] : config_fds_) sys_.close(fd);
}

// False both for a list that loads empty and for a kernel whose bus directory can be read but
// whose PCI list cannot. Only when the bus directory fails as well does it throw.
bool KernelPciAccess::detect() {
  if (pci_.load()) return !pci_.functions().empty();
  // A kernel without PCI has no bus directory for it; no sysfs at all is a
  // mistake of the system's set-up that the operator can mend.
  if (sys_.list_directory(kSysfsBus).ok) return false;
  throw HardwareAccessRefused(refusal_message(
      "PCI access through the kernel", "list " + std::string(kSysfsPciDevices), error_text(pci_.list_error()),
      "sysfs is not mounted. Mount it (mount -t sysfs sysfs /sys) and run again."));
}

// One past the highest bus in use: bus 3 gives 4, and no function gives 0. Other domains are left
// out because address_of cannot name them.
int KernelPciAccess::listed_bus_limit() {
  int limit = 0;
  for (const PciAddress& f : pci_.functions())
    if (f.domain == kScanDomain) limit = std::max(limit, f.bus + 1);
  return limit;
}

// Opened for reading and writing because both directions share the descriptor. It is stored only
// after success, so a refused open is tried again.
int KernelPciAccess::config_fd(const PciAddress& function) {
  std::string name = function.text();
  auto open = config_fds_.find(name);
  if (open != config_fds_.end()) return open->second;
  std::string path = function.path("config");
  int fd = sys_.open(path.c_str(), O_RDWR);
  if (fd < 0) {
    throw HardwareAccessRefused(refusal_message("PCI configuration access to " + name, "open " + path,
                                                error_text(-fd), file_cause(sys_, -fd)));
  }
  sys_.note_access(path);
  config_fds_[name] = fd;
  return fd;
}

uint32_t KernelPciAccess::read(uint16_t bus, uint16_t device, uint16_t function, uint16_t offset) {
  PciAddress address = address_of(bus, device, function);
  if (!pci_.listed(address)) return kAbsent;
  uint8_t bytes[kDword] = {};
  // The offset is rounded down to its dword: 0x06 reads the four bytes at 0x04, and the full dword
  // is returned.
  long got = sys_.pread(config_fd(address), bytes, kDword, offset & kDwordAlign);
  if (got != static_cast<long>(kDword)) {
    // A short transfer carries no error number, so it is reported as EIO.
    int error = got < 0 ? static_cast<int>(-got) : EIO;
    throw HardwareAccessRefused(refusal_message("PCI configuration access to " + address.text(), "pread config",
                                                error_text(error), file_cause(sys_, error)));
  }
  // Lowest byte first: 01 02 03 84 gives 0x84030201. The top byte is widened to unsigned first, so
  // that its high bit is not shifted into the sign of an int.
  return static_cast<uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t{bytes[3]} << 24);
}

void KernelPciAccess::write(uint16_t bus, uint16_t device, uint16_t function, uint16_t offset, uint32_t value) {
  PciAddress address = address_of(bus, device, function);
  if (!pci_.listed(address)) return;  // nobody claims the cycle
  // Must come before the write: it refuses or unbinds a bound driver, and saves the command
  // register while this write has not yet changed it.
  claims_.claim(address);
  uint8_t bytes[kDword] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                           static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  long put = sys_.pwrite(config_fd(address), bytes, kDword, offset & kDwordAlign);
  if (put != static_cast<long>(kDword)) {
    int error = put < 0 ? static_cast<int>(-put) : EIO;
    throw HardwareAccessRefused(refusal_message("PCI configuration access to " + address.text(), "pwrite config",
                                                error_text(error), file_cause(sys_, error)));
  }
}

}  // namespace vornax
