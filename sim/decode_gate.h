// A PCI function's address decoding on the simulated PC: the function answers
// in its I/O or memory window only while the matching enable bit of its
// command register is set. While it is clear, the access is not claimed:
// reads float to all ones and writes are lost.
#pragma once

#include <cstdint>

#include "sim/pci_config_space.h"
#include "sim/sim_device.h"

namespace vornax::sim {

class DecodeGate : public IoDevice, public MemDevice {
 public:
  enum class Space { kIo, kMemory };

  DecodeGate(const PciConfigSpace& function, Space space) : function_(function), space_(space) {}

  // The device behind the gate (either may be null: nothing there).
  void attach(IoDevice* io, MemDevice* mem) {
    io_ = io;
    mem_ = mem;
  }
  bool open() const;
  uint64_t refused() const { return refused_; }  // accesses made while decoding was off

  uint32_t io_read(uint16_t port, unsigned width_bytes) override;
  void io_write(uint16_t port, uint32_t value, unsigned width_bytes) override;
  uint32_t mem_read(uint32_t address, unsigned width_bytes) override;
  void mem_write(uint32_t address, uint32_t value, unsigned width_bytes) override;

 private:
  const PciConfigSpace& function_;
  Space space_;
  IoDevice* io_ = nullptr;
  MemDevice* mem_ = nullptr;
  uint64_t refused_ = 0;
};

}  // namespace vornax::sim
