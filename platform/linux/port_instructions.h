// The processor's port input and output instructions, one call per instruction,
// behind an interface so that tests can stand a recorder in their place and never
// execute them.
#pragma once

#include <cstdint>

namespace vornax {

class PortInstructions {
 public:
  virtual ~PortInstructions() = default;
  virtual uint8_t inb(uint16_t port) = 0;
  virtual uint16_t inw(uint16_t port) = 0;
  virtual uint32_t inl(uint16_t port) = 0;
  virtual void outb(uint16_t port, uint8_t value) = 0;
  virtual void outw(uint16_t port, uint16_t value) = 0;
  virtual void outl(uint16_t port, uint32_t value) = 0;
};

// The real instructions; the process must hold the port permission first.
class X86PortInstructions final : public PortInstructions {
 public:
  uint8_t inb(uint16_t port) override;
  uint16_t inw(uint16_t port) override;
  uint32_t inl(uint16_t port) override;
  void outb(uint16_t port, uint8_t value) override;
  void outw(uint16_t port, uint16_t value) override;
  void outl(uint16_t port, uint32_t value) override;
};

}  // namespace vornax
