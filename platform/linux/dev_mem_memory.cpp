// /dev/mem mappings, their page arithmetic and the refusals of physical memory
// access.
#include "platform/linux/dev_mem_memory.h"

#include <fcntl.h>
#include <sys/mman.h>

#include <cerrno>

#include "platform/linux/access_diagnosis.h"
#include "platform/linux/hardware_refusal.h"
#include "platform/linux/iomem_claims.h"

namespace vornax {
namespace {

// Turns a 32-bit physical address into a pointer into a /dev/mem mapping, and creates the mapping
// when there is none. The register reads and writes go through locate, which tries the mapping hit
// last, then the whole list, then map_pages, which has the device opened on first need. bios_read8
// maps the BIOS area read-only once and then reads like the others. A failed open or mmap throws
// HardwareAccessRefused, with a cause chosen from the error number, the entry in /proc/iomem and
// the rights of the process.
uint64_t page_floor(uint64_t address) { return address & ~(kPageSize - 1); }

// The end is shown inclusive: first 0xFE000000 with size 4096 reads 0xFE000000-0xFE000FFF.
std::string register_region(uint64_t first, uint64_t size, uint32_t address) {
  return format_text("0x%08llX-0x%08llX (adapter register at 0x%08X)", static_cast<unsigned long long>(first),
                     static_cast<unsigned long long>(first + size - 1), address);
}

std::string bios_region() { return format_text("0x%X-0x%X (BIOS area)", kBiosAreaFirst, kBiosAreaLast); }

std::string open_cause(LinuxSystem& sys, int error) {
  switch (error) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
      return "This kernel has no /dev/mem (built without CONFIG_DEVMEM, or the device node is missing). "
             "Use a kernel built with CONFIG_DEVMEM.";
    case EPERM:
    case EACCES:
      return permission_cause(sys);
    default:
      return "The kernel refused the request unexpectedly. Look in the kernel log (dmesg) for the reason.";
  }
}

std::string map_cause(LinuxSystem& sys, int error, uint32_t address) {
  std::string claimant = iomem_claimant(sys, address);
  if (error == EPERM || error == EACCES) {
    if (!claimant.empty()) {
      return format_text("The region is claimed by \"%s\" (see /proc/iomem) and the kernel keeps /dev/mem out of "
                         "claimed regions. Unload that driver (e.g. rmmod %s) and run again.",
                         claimant.c_str(), claimant.c_str());
    }
    // With no claimant to name, the wider causes are tried in turn: lockdown, then a missing
    // capability. The strict /dev/mem setting is what remains when neither applies.
    std::string lockdown = lockdown_mode(sys);
    if (!lockdown.empty()) return lockdown_cause(lockdown);
    if (!holds_cap_sys_rawio(sys)) return rights_cause(sys);
    return "The kernel restricts /dev/mem (CONFIG_STRICT_DEVMEM). Boot with iomem=relaxed to use this tool.";
  }
  if (error == EINVAL) {
    if (!claimant.empty()) {
      return format_text("The region is mapped by \"%s\" (see /proc/iomem) with another cache type. Unload that "
                         "driver (e.g. rmmod %s) and run again.",
                         claimant.c_str(), claimant.c_str());
    }
    return "The address lies beyond what this machine can map. Check the adapter's memory base address (lspci -v).";
  }
  return "The kernel refused the request unexpectedly. Look in the kernel log (dmesg) for the reason.";
}

}  // namespace

DevMemMemory::~DevMemMemory() {
  for (const Mapping& m : mappings_) sys_.munmap(m.base, m.size);
  if (fd_ >= 0) sys_.close(fd_);
}

void DevMemMemory::open_dev_mem(const std::string& region) {
  // One descriptor serves all mappings. fd_ is set only after a successful open, so after a
  // refusal it is still -1 and a later call tries again.
  if (fd_ >= 0) return;
  // O_SYNC: uncached mappings on kernels that do not decide that themselves.
  int fd = sys_.open(kDevMemPath, O_RDWR | O_SYNC);
  if (fd < 0) {
    throw HardwareAccessRefused(refusal_message("Physical memory access to " + region, "open /dev/mem",
                                                error_text(-fd), open_cause(sys_, -fd)));
  }
  fd_ = fd;
}

uint8_t* DevMemMemory::map_pages(uint64_t first, uint64_t size, bool writable, uint32_t address,
                                 const std::string& region) {
  open_dev_mem(region);
  int prot = writable ? PROT_READ | PROT_WRITE : PROT_READ;
  MapResult mapped = sys_.mmap(size, prot, fd_, first);
  if (mapped.address == nullptr) {
    throw HardwareAccessRefused(refusal_message("Physical memory access to " + region, "mmap /dev/mem",
                                                error_text(mapped.error), map_cause(sys_, mapped.error, address)));
  }
  sys_.note_access(format_text("/dev/mem 0x%llX-0x%llX", static_cast<unsigned long long>(first),
                               static_cast<unsigned long long>(first + size - 1)));
  // Only successful mappings are listed, each with the size the destructor must unmap. last_hit_
  // is an index, not a pointer, so it stays valid when the vector grows.
  mappings_.push_back({first, size, static_cast<uint8_t*>(mapped.address), writable});
  last_hit_ = mappings_.size() - 1;
  return mappings_.back().base;
}

uint8_t* DevMemMemory::locate(uint32_t address, unsigned width_bytes, bool write) {
  // Computed in 64 bits so that an access at the top of the address space does not wrap:
  // 0xFFFFFFFC with width 4 ends at 0x100000000.
  uint64_t end = uint64_t{address} + width_bytes;  // one past the access
  // The whole access must lie in one mapping, and a write needs a writable one. A write into the
  // read-only BIOS mapping therefore misses and gets a mapping of its own.
  auto holds = [&](const Mapping& m) {
    return m.first <= address && end <= m.first + m.size && (m.writable || !write);
  };
  // The size test covers the empty list, where last_hit_ is 0.
  if (last_hit_ < mappings_.size() && holds(mappings_[last_hit_])) {
    const Mapping& m = mappings_[last_hit_];
    return m.base + (address - m.first);
  }
  for (std::size_t i = 0; i < mappings_.size(); ++i) {
    if (holds(mappings_[i])) {
      last_hit_ = i;
      return mappings_[i].base + (address - mappings_[i].first);
    }
  }
  // The pages under the access; two when it straddles a page boundary.
  uint64_t first = page_floor(address);
  // For a 4-byte access at 0xFE000FFE, end is 0xFE001002, the last page starts at 0xFE001000 and
  // the size is 0x2000, two pages.
  uint64_t size = page_floor(end - 1) + kPageSize - first;
  // Mapped writable even for a read, so that a later write to the same page finds this mapping.
  uint8_t* base = map_pages(first, size, true, address, register_region(first, size, address));
  return base + (address - first);
}

// Each access is one load or store of its width, made by the system as for
// every mapped register.
uint8_t DevMemMemory::read8(uint32_t address) { return static_cast<uint8_t>(sys_.mapped_read(locate(address, 1, false), 1)); }

uint16_t DevMemMemory::read16(uint32_t address) {
  return static_cast<uint16_t>(sys_.mapped_read(locate(address, 2, false), 2));
}

uint32_t DevMemMemory::read32(uint32_t address) { return sys_.mapped_read(locate(address, 4, false), 4); }

void DevMemMemory::write8(uint32_t address, uint8_t value) { sys_.mapped_write(locate(address, 1, true), value, 1); }

void DevMemMemory::write16(uint32_t address, uint16_t value) { sys_.mapped_write(locate(address, 2, true), value, 2); }

void DevMemMemory::write32(uint32_t address, uint32_t value) { sys_.mapped_write(locate(address, 4, true), value, 4); }

uint8_t DevMemMemory::bios_read8(uint32_t address) {
  // The flag is set only after map_pages returns, so a refusal does not count as mapped. Addresses
  // outside the area fall through to read8 and are mapped by the page.
  if (!bios_area_mapped_ && address >= kBiosAreaFirst && address <= kBiosAreaLast) {
    map_pages(kBiosAreaFirst, kBiosAreaLast - kBiosAreaFirst + 1, false, address, bios_region());
    bios_area_mapped_ = true;
  }
  return read8(address);
}

}  // namespace vornax
