// The PCI role of a machine that has no PCI, for tests that never scan.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace vornax::test {

// A machine without PCI: nothing is present, every function reads all ones,
// and writes go nowhere; counts what was asked of it.
class NoPciBus : public PciConfigAccess {
 public:
  bool detect() override { return false; }
  uint32_t read(uint16_t, uint16_t, uint16_t, uint16_t) override {
    ++accesses;
    return 0xFFFFFFFF;
  }
  void write(uint16_t, uint16_t, uint16_t, uint16_t, uint32_t) override { ++accesses; }
  int accesses = 0;
};

}  // namespace vornax::test
