// Finding the region that holds a register, its resource file, and the
// refusals of register access through the kernel.
#include "platform/linux/kernel_registers.h"

#include <fcntl.h>
#include <sys/mman.h>

#include <cerrno>
#include <memory>

#include "platform/linux/access_diagnosis.h"
#include "platform/linux/dev_mem_memory.h"
#include "platform/linux/hardware_refusal.h"

namespace vornax {
namespace {

// Carries out a register access in steps: window_for finds or opens the resource file of the
// region that holds the address, note_route registers a way to that register before the window's
// first access, then the value moves by pread/pwrite for I/O or through a mapping for memory.
// Windows and mappings are cached and stay until the destructor releases them. A missing region or
// a failed open, mmap, pread or pwrite becomes a HardwareAccessRefused with a likely cause.
// KernelPorts and KernelMemory only fix the space and width.
constexpr uint8_t kNothingRead = 0xFF;

// The mask rounds down only because the page size is a power of two: with 4 KiB pages, 0x1234
// becomes 0x1000.
uint64_t page_floor(uint64_t address) { return address & ~(kPageSize - 1); }

std::string place_text(KernelRegisters::Space space, uint64_t address) {
  if (space == KernelRegisters::Space::kIo)
    return format_text("port 0x%llX", static_cast<unsigned long long>(address));
  return format_text("address 0x%08llX", static_cast<unsigned long long>(address));
}

const char* space_name(KernelRegisters::Space space) {
  return space == KernelRegisters::Space::kIo ? "I/O" : "memory";
}

bool of_space(const PciRegion& region, KernelRegisters::Space space) {
  return space == KernelRegisters::Space::kIo ? region.is_io() : region.is_memory();
}

// Expects a positive errno, so callers negate what LinuxSystem returned before passing it on.
std::string call_cause(LinuxSystem& sys, int error) {
  switch (error) {
    case EPERM:
    case EACCES:
      return permission_cause(sys);
    case EINVAL:
    case EBUSY:
      return "A driver holds the region for itself. Unbind the adapter's driver (or run vornax with --unbind).";
    default:
      return "The kernel refused the request unexpectedly. Look in the kernel log (dmesg) for the reason.";
  }
}

}  // namespace

// The noted routes use these descriptors and mapped pointers without owning them, and claims_ is
// only a reference, so the FunctionClaims must outlive this object.
KernelRegisters::~KernelRegisters() {
  claims_.rest_registers();  // through the files and mappings, while they are open
  for (const Mapping& m : mappings_) sys_.munmap(m.base, m.size);
  for (const Window& w : windows_) sys_.close(w.fd);
}

// The reference points into windows_, so it is good only until another window is added; read and
// write look a window up once per access and finish with it first. A throw from the claim or the
// open leaves windows_ unchanged, so the next access to the region starts over.
KernelRegisters::Window& KernelRegisters::window_for(Space space, uint64_t address, unsigned width_bytes) {
  for (Window& w : windows_)
    if (w.space == space && w.region.holds(address, width_bytes)) return w;
  std::optional<OwnedRegion> owned = pci_.region_holding(space == Space::kIo, address, width_bytes);
  if (!owned) refuse_unheld(space, address);
  claims_.claim(owned->function);  // the driver question comes before the first access
  Window window{space, owned->function, owned->region};
  std::string path = owned->function.path("resource" + std::to_string(owned->region.bar));
  window.fd = sys_.open(path.c_str(), O_RDWR | O_SYNC);
  if (window.fd < 0) refuse_call(window, "open " + path, -window.fd);
  sys_.note_access(format_text("%s %s 0x%llX-0x%llX", path.c_str(), space_name(space),
                               static_cast<unsigned long long>(owned->region.start),
                               static_cast<unsigned long long>(owned->region.end)));
  windows_.push_back(window);
  return windows_.back();
}

// Mappings are matched by address alone, which works because only memory accesses come here. One
// is reused only if it covers every byte of the access; otherwise a new one is made, even if it
// overlaps an older one.
volatile uint8_t* KernelRegisters::mapped(const Window& window, uint64_t address, unsigned width_bytes) {
  uint64_t end = address + width_bytes;
  for (const Mapping& m : mappings_)
    if (m.first <= address && end <= m.first + m.size) return m.base + (address - m.first);
  // The pages under the access, counted from the region's start as the resource file is.
  uint64_t first = window.region.start + page_floor(address - window.region.start);
  // Rounding the last byte, not the end, avoids mapping an extra page when an access stops exactly
  // at a page boundary. With 4 KiB pages, 4 bytes at region offset 0xFFC give 0x1000, while 4
  // bytes at 0xFFE have their last byte at 0x1001 and give 0x2000.
  uint64_t size = page_floor(end - 1 - window.region.start) + kPageSize - (first - window.region.start);
  MapResult map = sys_.mmap(size, PROT_READ | PROT_WRITE, window.fd, first - window.region.start);
  if (map.address == nullptr) refuse_call(window, "mmap resource" + std::to_string(window.region.bar), map.error);
  mappings_.push_back({first, size, static_cast<uint8_t*>(map.address)});
  return mappings_.back().base + (address - first);
}

// For memory this already creates the mapping, which the access that follows then finds in
// mappings_.
void KernelRegisters::note_route(Window& window, uint64_t address, unsigned width_bytes) {
  const bool io = window.space == Space::kIo;
  const RegisterPlace place{RegisterMethod::kKernel, io ? RegisterSpace::kIo : RegisterSpace::kMemory, address,
                            width_bytes};
  std::unique_ptr<RegisterRoute> route;
  if (io)
    route = std::make_unique<ResourceFileRoute>(sys_, window.fd, address - window.region.start, width_bytes);
  else
    route = std::make_unique<MappedRoute>(sys_, mapped(window, address, width_bytes), width_bytes);
  claims_.note_register(window.function, place, std::move(route));
  // Set last, so that if mapping or noting throws, the next access tries again before touching the
  // register.
  window.route_noted = true;
}

uint32_t KernelRegisters::read(Space space, uint64_t address, unsigned width_bytes) {
  Window& window = window_for(space, address, width_bytes);
  if (!window.route_noted) note_route(window, address, width_bytes);
  if (space == Space::kMemory) return sys_.mapped_read(mapped(window, address, width_bytes), width_bytes);
  // Zeroed so that the bytes a narrow read leaves alone add nothing to the result.
  uint8_t bytes[4] = {};
  long got = sys_.pread(window.fd, bytes, width_bytes, address - window.region.start);
  // A short transfer carries no errno of its own, so it is reported as EIO.
  if (got != static_cast<long>(width_bytes)) refuse_call(window, "pread resource" + std::to_string(window.region.bar), got < 0 ? static_cast<int>(-got) : EIO);
  // The lowest address gives the lowest byte: 34 12 from a 2-byte read becomes 0x1234. The top
  // byte is widened to unsigned first, since shifting it by 24 as an int could reach the sign bit.
  return static_cast<uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t{bytes[3]} << 24);
}

void KernelRegisters::write(Space space, uint64_t address, uint32_t value, unsigned width_bytes) {
  Window& window = window_for(space, address, width_bytes);
  if (!window.route_noted) note_route(window, address, width_bytes);
  if (space == Space::kMemory) {
    sys_.mapped_write(mapped(window, address, width_bytes), value, width_bytes);
    return;
  }
  // Low byte first, mirroring read; pwrite sends only the first width_bytes of these, so higher
  // bits of value are dropped.
  uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                      static_cast<uint8_t>(value >> 24)};
  long put = sys_.pwrite(window.fd, bytes, width_bytes, address - window.region.start);
  if (put != static_cast<long>(width_bytes)) refuse_call(window, "pwrite resource" + std::to_string(window.region.bar), put < 0 ? static_cast<int>(-put) : EIO);
}

// Chooses between two explanations: a region that never got an address, if one could account for
// this number, or else an address outside the assigned regions.
void KernelRegisters::refuse_unheld(Space space, uint64_t address) {
  std::string what = "Register access to " + place_text(space, address);
  // A BAR the firmware left without an address decodes from 0, so an adapter
  // behind it seems to have its register at a small number like 0xE.
  for (const PciAddress& function : pci_.functions()) {
    for (const PciRegion& region : pci_.regions(function)) {
      // With a base of 0 the address is itself the offset, so it is compared with the region's
      // size: 0xE fits an unassigned region of 0x100 bytes, 0x1000 does not. The first region that
      // fits is the one named.
      if (!of_space(region, space) || region.assigned() || address >= region.size()) continue;
      throw HardwareAccessRefused(refusal_message(
          what, function.text() + " BAR" + std::to_string(region.bar), format_text("no %s address assigned", space_name(space)),
          "The firmware left the adapter's window without an address, so its EEPROM register has none. "
          "Boot with pci=realloc so that the kernel assigns one, then run again."));
    }
  }
  throw HardwareAccessRefused(refusal_message(
      what, "sysfs", format_text("no PCI function's %s region holds it", space_name(space)),
      "The adapter's base address register points outside every region the kernel assigned. "
      "Look at the adapter's regions with lspci -v, and run with --pci=direct only if the kernel is wrong."));
}

void KernelRegisters::refuse_call(const Window& window, const std::string& call, int error) {
  throw HardwareAccessRefused(refusal_message("Register access to " + window.function.text() + " BAR" +
                                                  std::to_string(window.region.bar),
                                              call, error_text(error), call_cause(sys_, error)));
}

// Narrowing the result loses nothing, because an I/O read fills only the bytes asked for and
// leaves the rest zero.
uint8_t KernelPorts::in8(uint16_t port) { return static_cast<uint8_t>(registers_.read(KernelRegisters::Space::kIo, port, 1)); }
uint16_t KernelPorts::in16(uint16_t port) { return static_cast<uint16_t>(registers_.read(KernelRegisters::Space::kIo, port, 2)); }
uint32_t KernelPorts::in32(uint16_t port) { return registers_.read(KernelRegisters::Space::kIo, port, 4); }
void KernelPorts::out8(uint16_t port, uint8_t value) { registers_.write(KernelRegisters::Space::kIo, port, value, 1); }
void KernelPorts::out16(uint16_t port, uint16_t value) { registers_.write(KernelRegisters::Space::kIo, port, value, 2); }
void KernelPorts::out32(uint16_t port, uint32_t value) { registers_.write(KernelRegisters::Space::kIo, port, value, 4); }

uint8_t KernelMemory::read8(uint32_t address) { return static_cast<uint8_t>(registers_.read(KernelRegisters::Space::kMemory, address, 1)); }
uint16_t KernelMemory::read16(uint32_t address) { return static_cast<uint16_t>(registers_.read(KernelRegisters::Space::kMemory, address, 2)); }
uint32_t KernelMemory::read32(uint32_t address) { return registers_.read(KernelRegisters::Space::kMemory, address, 4); }
void KernelMemory::write8(uint32_t address, uint8_t value) { registers_.write(KernelRegisters::Space::kMemory, address, value, 1); }
void KernelMemory::write16(uint32_t address, uint16_t value) { registers_.write(KernelRegisters::Space::kMemory, address, value, 2); }
void KernelMemory::write32(uint32_t address, uint32_t value) { registers_.write(KernelRegisters::Space::kMemory, address, value, 4); }
// Answers all ones for any address without going to registers_, so it opens no window and cannot
// be refused.
uint8_t KernelMemory::bios_read8(uint32_t) { return kNothingRead; }

}  // namespace vornax
