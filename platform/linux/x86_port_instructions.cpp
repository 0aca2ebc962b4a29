// x86 IN and OUT, each exactly one instruction of its width, port in DX (or an
// immediate for ports below 0x100), data in AL/AX/EAX.
#include "platform/linux/port_instructions.h"

namespace vornax {

uint8_t X86PortInstructions::inb(uint16_t port) {
  uint8_t value;
  asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port));
  return value;
}

uint16_t X86PortInstructions::inw(uint16_t port) {
  uint16_t value;
  asm volatile("inw %w1, %w0" : "=a"(value) : "Nd"(port));
  return value;
}

uint32_t X86PortInstructions::inl(uint16_t port) {
  uint32_t value;
  asm volatile("inl %w1, %k0" : "=a"(value) : "Nd"(port));
  return value;
}

void X86PortInstructions::outb(uint16_t port, uint8_t value) {
  asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port));
}

void X86PortInstructions::outw(uint16_t port, uint16_t value) {
  asm volatile("outw %w0, %w1" : : "a"(value), "Nd"(port));
}

void X86PortInstructions::outl(uint16_t port, uint32_t value) {
  asm volatile("outl %k0, %w1" : : "a"(value), "Nd"(port));
}

}  // namespace vornax
