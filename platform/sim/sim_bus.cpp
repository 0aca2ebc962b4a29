// Routing of simulated bus accesses to devices, with their virtual cost.
#include "platform/sim/sim_bus.h"

#include <algorithm>

namespace vornax::sim {
namespace {
// Each access advances the virtual clock, is counted, and goes to the device whose range holds the
// address, or ends as undecoded when no range does. The clock moves before the device is called,
// so a device that looks at it sees the cost already charged. Values are cut to the access width
// in both directions.
uint32_t all_ones(unsigned width_bytes) {
  // Width 2 gives (1 << 16) - 1 = 0xFFFF; width 4 is handled apart because shifting a 32-bit value
  // by 32 is undefined.
  return width_bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * width_bytes)) - 1u;
}
}  // namespace

void SimBus::map_io(uint16_t first, uint16_t last, IoDevice* device) {
  io_.push_back({first, last, device});
}

void SimBus::map_mem(uint32_t first, uint32_t last, MemDevice* device, MemoryKind kind) {
  mem_.push_back({first, last, device, kind});
}

// The tables hold bare pointers, so a device must be unmapped before it is destroyed.
void SimBus::unmap(const void* device) {
  std::erase_if(io_, [device](const IoRange& r) { return r.device == device; });
  std::erase_if(mem_, [device](const MemRange& r) { return r.device == device; });
}

IoDevice* SimBus::io_device(uint16_t port) const {
  for (auto it = io_.rbegin(); it != io_.rend(); ++it)
    if (port >= it->first && port <= it->last) return it->device;
  return nullptr;
}

const SimBus::MemRange* SimBus::mem_range(uint32_t address) const {
  // Searched from the back to meet the newest mapping first; the returned pointer is good only
  // until mem_ next changes.
  for (auto it = mem_.rbegin(); it != mem_.rend(); ++it)
    if (address >= it->first && address <= it->last) return &*it;
  return nullptr;
}

void SimBus::charge_memory(const MemRange* r) {
  // An address with no range counts as non-RAM: it costs memory_ns and raises the device access
  // count.
  const bool ram = r && r->kind == MemoryKind::kRam;
  clock_.advance(ram ? costs_.ram_ns : costs_.memory_ns);
  if (!ram) ++device_mem_accesses_;
}

uint32_t SimBus::io_read(uint16_t port, unsigned width_bytes) {
  clock_.advance(costs_.port_ns);
  ++io_accesses_;
  if (IoDevice* d = io_device(port)) return d->io_read(port, width_bytes) & all_ones(width_bytes);
  ++undecoded_io_;
  return all_ones(width_bytes);
}

void SimBus::io_write(uint16_t port, uint32_t value, unsigned width_bytes) {
  clock_.advance(costs_.port_ns);
  ++io_accesses_;
  if (IoDevice* d = io_device(port))
    d->io_write(port, value & all_ones(width_bytes), width_bytes);
  else
    ++undecoded_io_;
}

uint32_t SimBus::mem_read(uint32_t address, unsigned width_bytes) {
  ++mem_accesses_;
  const MemRange* r = mem_range(address);
  charge_memory(r);
  if (r) return r->device->mem_read(address, width_bytes) & all_ones(width_bytes);
  ++undecoded_mem_;
  return all_ones(width_bytes);
}

void SimBus::mem_write(uint32_t address, uint32_t value, unsigned width_bytes) {
  ++mem_accesses_;
  const MemRange* r = mem_range(address);
  charge_memory(r);
  if (r)
    r->device->mem_write(address, value & all_ones(width_bytes), width_bytes);
  else
    ++undecoded_mem_;
}

}  // namespace vornax::sim
