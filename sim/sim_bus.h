// The simulated PC's buses: routes each I/O port and physical memory access to
// the device that decodes it, and charges its virtual time. Nothing decodes an
// address: reads give all ones (a floating bus), writes vanish. The bus is
// also the machine's PortIo: each call is one I/O cycle of its width.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"
#include "sim/sim_device.h"
#include "sim/virtual_clock.h"
#include "sim/zeroed_array.h"

namespace vornax::sim {

// Virtual time charged per access, in nanoseconds. The figures are those of a
// mid-1990s PC (a 100 MHz-class 486/Pentium with ISA and PCI):
// - port_ns: an I/O cycle to a legacy ISA device (timer, keyboard controller)
//   takes about 1 us on the 8.33 MHz ISA bus; used for every port access.
// - memory_ns: an uncached PCI memory cycle to a device register, about 250 ns.
// - ram_ns: a read or write of main memory or shadowed BIOS ROM, about 20 ns.
// - spin_ns: one 4,096-iteration LOOP, about two clocks an iteration at 1 GHz.
// - simple_instruction_ns: CLI, STI, a near jump, an ordinary MOV (1-2 clocks).
// - system_instruction_ns: SGDT, LGDT, MOV to/from CR0, MOV FS in protected
//   mode with its descriptor load (10-20 clocks, serialising).
// - kbc_accept_ns: how long the keyboard controller's firmware takes to pick a
//   byte out of its input buffer (tens of microseconds on an 8042).
struct AccessCosts {
  uint64_t port_ns = 1000;
  uint64_t memory_ns = 250;
  uint64_t spin_ns = 8192;
  uint64_t ram_ns = 20;
  uint64_t simple_instruction_ns = 10;
  uint64_t system_instruction_ns = 100;
  uint64_t kbc_accept_ns = 20000;
};

// What sits behind a memory range: a device register (charged memory_ns) or
// main memory / ROM (charged ram_ns).
enum class MemoryKind { kDevice, kRam };

class SimBus : public PortIo {
 public:
  SimBus(VirtualClock& clock, AccessCosts costs = {});

  // Later mappings win over earlier ones where they overlap.
  void map_io(uint16_t first, uint16_t last, IoDevice* device);
  void map_mem(uint32_t first, uint32_t last, MemDevice* device, MemoryKind kind = MemoryKind::kDevice);
  void unmap(const void* device);

  // Inline: the timer's ready polls make these the simulator's hottest path.
  uint32_t io_read(uint16_t port, unsigned width_bytes) {
    clock_.advance(costs_.port_ns);
    ++io_accesses_;
    if (IoDevice* d = port_devices_[port]) return d->io_read(port, width_bytes) & all_ones(width_bytes);
    ++undecoded_io_;
    return all_ones(width_bytes);
  }
  void io_write(uint16_t port, uint32_t value, unsigned width_bytes) {
    clock_.advance(costs_.port_ns);
    ++io_accesses_;
    if (IoDevice* d = port_devices_[port])
      d->io_write(port, value & all_ones(width_bytes), width_bytes);
    else
      ++undecoded_io_;
  }
  uint32_t mem_read(uint32_t address, unsigned width_bytes);
  void mem_write(uint32_t address, uint32_t value, unsigned width_bytes);

  // PortIo.
  uint8_t in8(uint16_t port) override { return static_cast<uint8_t>(io_read(port, 1)); }
  uint16_t in16(uint16_t port) override { return static_cast<uint16_t>(io_read(port, 2)); }
  uint32_t in32(uint16_t port) override { return io_read(port, 4); }
  void out8(uint16_t port, uint8_t value) override { io_write(port, value, 1); }
  void out16(uint16_t port, uint16_t value) override { io_write(port, value, 2); }
  void out32(uint16_t port, uint32_t value) override { io_write(port, value, 4); }

  VirtualClock& clock() { return clock_; }
  const AccessCosts& costs() const { return costs_; }
  void set_costs(const AccessCosts& costs) { costs_ = costs; }
  uint64_t io_accesses() const { return io_accesses_; }
  uint64_t mem_accesses() const { return mem_accesses_; }
  // Port accesses and memory accesses that reached a device register (not RAM).
  uint64_t register_accesses() const { return io_accesses_ + device_mem_accesses_; }
  // Accesses that no device decoded (floating reads, lost writes).
  uint64_t undecoded_io() const { return undecoded_io_; }
  uint64_t undecoded_mem() const { return undecoded_mem_; }

 private:
  struct IoRange { uint16_t first, last; IoDevice* device; };
  struct MemRange { uint32_t first, last; MemDevice* device; MemoryKind kind; };
  static uint32_t all_ones(unsigned width_bytes) {
    return width_bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * width_bytes)) - 1u;
  }
  void fill_ports(uint16_t first, uint16_t last, IoDevice* device);
  const MemRange* mem_range(uint32_t address) const;
  void charge_memory(const MemRange* range);

  VirtualClock& clock_;
  AccessCosts costs_;
  std::vector<IoRange> io_;
  // The device each of the 65,536 ports reaches, built from io_ whenever the
  // mapping changes: a port access (a million for one image, most of them
  // timer reads) is one lookup, not a search of the ranges.
  ZeroedArray<IoDevice*> port_devices_;
  std::vector<MemRange> mem_;
  uint64_t io_accesses_ = 0;
  uint64_t mem_accesses_ = 0;
  uint64_t device_mem_accesses_ = 0;
  uint64_t undecoded_io_ = 0;
  uint64_t undecoded_mem_ = 0;
};

}  // namespace vornax::sim
