// Routing of simulated bus accesses to devices, with their virtual cost.
#include "sim/sim_bus.h"

#include <algorithm>

namespace vornax::sim {
namespace {
constexpr size_t kPortCount = 0x10000;  // the 16-bit I/O space
}  // namespace

SimBus::SimBus(VirtualClock& clock, AccessCosts costs)
    : clock_(clock), costs_(costs), port_devices_(kPortCount) {}

// Only the ports of the ranges are written, so the pages of the table that no
// device decodes are never touched.
void SimBus::fill_ports(uint16_t first, uint16_t last, IoDevice* device) {
  std::fill(port_devices_.span().begin() + first, port_devices_.span().begin() + last + 1, device);
}

void SimBus::map_io(uint16_t first, uint16_t last, IoDevice* device) {
  io_.push_back({first, last, device});
  fill_ports(first, last, device);  // the newest wins
}

void SimBus::map_mem(uint32_t first, uint32_t last, MemDevice* device, MemoryKind kind) {
  mem_.push_back({first, last, device, kind});
}

void SimBus::unmap(const void* device) {
  for (const IoRange& r : io_)
    if (r.device == device) fill_ports(r.first, r.last, nullptr);
  std::erase_if(io_, [device](const IoRange& r) { return r.device == device; });
  for (const IoRange& r : io_) fill_ports(r.first, r.last, r.device);  // in mapping order: later ones win
  std::erase_if(mem_, [device](const MemRange& r) { return r.device == device; });
}

const SimBus::MemRange* SimBus::mem_range(uint32_t address) const {
  for (auto it = mem_.rbegin(); it != mem_.rend(); ++it)
    if (address >= it->first && address <= it->last) return &*it;
  return nullptr;
}

void SimBus::charge_memory(const MemRange* r) {
  const bool ram = r && r->kind == MemoryKind::kRam;
  clock_.advance(ram ? costs_.ram_ns : costs_.memory_ns);
  if (!ram) ++device_mem_accesses_;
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
