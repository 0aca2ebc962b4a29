// The simulated PC's buses: routes each I/O port and physical memory access to
// the device that decodes it, and charges its virtual time. Nothing decodes an
// address: reads give all ones (a floating bus), writes vanish.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/sim/sim_device.h"
#include "platform/sim/virtual_clock.h"

namespace vornax::sim {

// Virtual time charged per access, in nanoseconds.
struct AccessCosts {
  uint64_t port_ns = 1000;   // one ISA/PCI I/O cycle
  uint64_t memory_ns = 250;  // one memory-mapped access (the mode switch is charged by the CPU)
  uint64_t spin_ns = 8192;   // one 4,096-iteration spin loop (two cycles an iteration at 1 GHz)
};

class SimBus {
 public:
  SimBus(VirtualClock& clock, AccessCosts costs = {}) : clock_(clock), costs_(costs) {}

  // Later mappings win over earlier ones where they overlap.
  void map_io(uint16_t first, uint16_t last, IoDevice* device);
  void map_mem(uint32_t first, uint32_t last, MemDevice* device);
  void unmap(const void* device);

  uint32_t io_read(uint16_t port, unsigned width_bytes);
  void io_write(uint16_t port, uint32_t value, unsigned width_bytes);
  uint32_t mem_read(uint32_t address, unsigned width_bytes);
  void mem_write(uint32_t address, uint32_t value, unsigned width_bytes);

  VirtualClock& clock() { return clock_; }
  const AccessCosts& costs() const { return costs_; }
  void set_costs(const AccessCosts& costs) { costs_ = costs; }
  uint64_t io_accesses() const { return io_accesses_; }
  uint64_t mem_accesses() const { return mem_accesses_; }

 private:
  struct IoRange { uint16_t first, last; IoDevice* device; };
  struct MemRange { uint32_t first, last; MemDevice* device; };
  IoDevice* io_device(uint16_t port) const;
  MemDevice* mem_device(uint32_t address) const;

  VirtualClock& clock_;
  AccessCosts costs_;
  std::vector<IoRange> io_;
  std::vector<MemRange> mem_;
  uint64_t io_accesses_ = 0;
  uint64_t mem_accesses_ = 0;
};

}  // namespace vornax::sim
