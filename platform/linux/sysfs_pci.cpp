// Reading sysfs's PCI device directory, resource files and driver links.
#include "platform/linux/sysfs_pci.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <tuple>

#include "platform/linux/access_diagnosis.h"

namespace vornax {
namespace {

// IORESOURCE_IO and IORESOURCE_MEM from <linux/ioport.h>.
constexpr uint64_t kResourceIo = 0x00000100;
constexpr uint64_t kResourceMem = 0x00000200;
constexpr int kBarCount = 6;
constexpr unsigned kMaxDevice = 31;
constexpr unsigned kMaxFunction = 7;
constexpr unsigned kMaxBus = 255;

}  // namespace

std::string PciAddress::text() const { return format_text("%04x:%02x:%02x.%x", domain, bus, device, function); }

std::string PciAddress::path(const std::string& file) const {
  std::string dir = std::string(kSysfsPciDevices) + "/" + text();
  return file.empty() ? dir : dir + "/" + file;
}

std::optional<PciAddress> parse_pci_address(const std::string& name) {
  unsigned domain = 0, bus = 0, device = 0, function = 0;
  int used = 0;
  // %n stores how many characters were consumed and does not count as a conversion, hence 4 and
  // not 5. The field widths bound the values, so the domain fits 16 bits and the bus 8.
  if (std::sscanf(name.c_str(), "%4x:%2x:%2x.%1x%n", &domain, &bus, &device, &function, &used) != 4) return {};
  // Text after the function digit is refused because used then falls short of the name's length:
  // "0000:03:00.0" must use all 12 characters. Two hex digits can exceed a device number, so
  // "0000:03:20.0", device 32, is refused as well.
  if (static_cast<std::size_t>(used) != name.size() || bus > kMaxBus || device > kMaxDevice ||
      function > kMaxFunction)
    return {};
  return PciAddress{static_cast<uint16_t>(domain), static_cast<uint8_t>(bus), static_cast<uint8_t>(device),
                    static_cast<uint8_t>(function)};
}

bool PciRegion::is_io() const { return (flags & kResourceIo) != 0; }
bool PciRegion::is_memory() const { return (flags & kResourceMem) != 0; }

bool PciRegion::holds(uint64_t first, unsigned width_bytes) const {
  // end is inclusive, hence the - 1: in a region 0xE000-0xE01F, 4 bytes at 0xE01C end at 0xE01F
  // and fit, while 4 bytes at 0xE01D do not.
  return assigned() && first >= start && first + width_bytes - 1 <= end;
}

std::vector<PciRegion> parse_pci_resources(const std::string& text) {
  std::vector<PciRegion> regions;
  std::istringstream lines(text);
  std::string line;
  for (int bar = 0; bar < kBarCount && std::getline(lines, line); ++bar) {
    unsigned long long start = 0, end = 0, flags = 0;
    if (std::sscanf(line.c_str(), "%llx %llx %llx", &start, &end, &flags) != 3) continue;
    if (flags == 0) continue;  // no such BAR
    regions.push_back({bar, start, end, flags});
  }
  return regions;
}

bool SysfsPci::load() {
  DirectoryList list = sys_.list_directory(kSysfsPciDevices);
  // A failed listing leaves the functions from an earlier load in place.
  if (!list.ok) {
    list_error_ = list.error;
    return false;
  }
  functions_.clear();
  for (const std::string& name : list.names) {
    if (std::optional<PciAddress> address = parse_pci_address(name)) functions_.push_back(*address);
  }
  // Directory order is unspecified; sorting makes the list, and the first match in region_holding,
  // repeatable.
  std::sort(functions_.begin(), functions_.end(), [](const PciAddress& a, const PciAddress& b) {
    return std::tie(a.domain, a.bus, a.device, a.function) < std::tie(b.domain, b.bus, b.device, b.function);
  });
  return true;
}

bool SysfsPci::listed(const PciAddress& address) const {
  return std::find(functions_.begin(), functions_.end(), address) != functions_.end();
}

std::vector<PciRegion> SysfsPci::regions(const PciAddress& address) {
  FileText resources = sys_.read_small_file(address.path("resource").c_str());
  return resources.ok ? parse_pci_resources(resources.text) : std::vector<PciRegion>{};
}

// Searches only what load() listed, so load() must come first. Resource files are read anew on
// each call, and a function whose file cannot be read counts as having no regions.
std::optional<OwnedRegion> SysfsPci::region_holding(bool io, uint64_t address, unsigned width_bytes) {
  for (const PciAddress& function : functions_) {
    for (const PciRegion& region : regions(function)) {
      if ((io ? region.is_io() : region.is_memory()) && region.holds(address, width_bytes)) return OwnedRegion{function, region};
    }
  }
  return {};
}

PciBinding SysfsPci::binding(const PciAddress& address) {
  PciBinding binding;
  FileText link = sys_.read_link(address.path("driver").c_str());
  // Without a driver link the interfaces are not looked up either, so both members stay empty.
  if (!link.ok) return binding;
  std::size_t slash = link.text.rfind('/');
  // The link's target is a path to the driver's directory; its last component is the driver's
  // name.
  binding.driver = slash == std::string::npos ? link.text : link.text.substr(slash + 1);
  DirectoryList net = sys_.list_directory(address.path("net").c_str());
  if (net.ok) binding.interfaces = net.names;
  std::sort(binding.interfaces.begin(), binding.interfaces.end());
  return binding;
}

}  // namespace vornax
