// What a simulated device answers on the bus: I/O port accesses and physical
// memory accesses of 1, 2 or 4 bytes.
#pragma once

#include <cstdint>

namespace vornax::sim {

class IoDevice {
 public:
  virtual ~IoDevice() = default;
  virtual uint32_t io_read(uint16_t port, unsigned width_bytes) = 0;
  virtual void io_write(uint16_t port, uint32_t value, unsigned width_bytes) = 0;
};

class MemDevice {
 public:
  virtual ~MemDevice() = default;
  virtual uint32_t mem_read(uint32_t address, unsigned width_bytes) = 0;
  virtual void mem_write(uint32_t address, uint32_t value, unsigned width_bytes) = 0;
};

}  // namespace vornax::sim
