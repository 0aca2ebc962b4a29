// Adapter registers through the kernel: each access goes to the resource file
// of the PCI function whose assigned region (BAR) holds it. I/O regions are
// read and written with pread/pwrite of exactly the access's width, which the
// kernel turns into one port instruction; memory regions are mapped from their
// resource file and accessed with one load or store. Neither ioperm nor
// /dev/mem is needed, and nothing outside a region the kernel assigned to a
// function is ever touched. The first register reached in a function's region
// (its EEPROM control register) is told to FunctionClaims with its route,
// whose lines go to rest before the files and mappings close.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/linux/function_claims.h"
#include "platform/linux/linux_system.h"
#include "platform/linux/sysfs_pci.h"
#include "platform/platform.h"

namespace vornax {

class KernelRegisters {
 public:
  enum class Space { kIo, kMemory };

  KernelRegisters(LinuxSystem& sys, SysfsPci& pci, FunctionClaims& claims) : sys_(sys), pci_(pci), claims_(claims) {}
  ~KernelRegisters();
  KernelRegisters(const KernelRegisters&) = delete;
  KernelRegisters& operator=(const KernelRegisters&) = delete;

  // One access of `width_bytes`; throws HardwareAccessRefused when no
  // function's assigned region holds it or the kernel refuses the file.
  uint32_t read(Space space, uint64_t address, unsigned width_bytes);
  void write(Space space, uint64_t address, uint32_t value, unsigned width_bytes);

 private:
  struct Window {
    Space space;
    PciAddress function;
    PciRegion region;
    int fd = -1;
    bool route_noted = false;  // FunctionClaims knows how to reach the register
  };
  struct Mapping {
    uint64_t first;  // address of the first mapped byte (a page of the region)
    uint64_t size;
    uint8_t* base;
  };

  Window& window_for(Space space, uint64_t address, unsigned width_bytes);
  volatile uint8_t* mapped(const Window& window, uint64_t address, unsigned width_bytes);
  // Before the first access in a window: the register and its route, told to FunctionClaims.
  void note_route(Window& window, uint64_t address, unsigned width_bytes);
  [[noreturn]] void refuse_unheld(Space space, uint64_t address);
  [[noreturn]] void refuse_call(const Window& window, const std::string& call, int error);

  LinuxSystem& sys_;
  SysfsPci& pci_;
  FunctionClaims& claims_;
  std::vector<Window> windows_;
  std::vector<Mapping> mappings_;
};

// PortIo over the functions' I/O regions.
class KernelPorts final : public PortIo {
 public:
  explicit KernelPorts(KernelRegisters& registers) : registers_(registers) {}
  uint8_t in8(uint16_t port) override;
  uint16_t in16(uint16_t port) override;
  uint32_t in32(uint16_t port) override;
  void out8(uint16_t port, uint8_t value) override;
  void out16(uint16_t port, uint16_t value) override;
  void out32(uint16_t port, uint32_t value) override;

 private:
  KernelRegisters& registers_;
};

// PhysicalMemory over the functions' memory regions. The BIOS area is never
// read: under the kernel PCI is present when the kernel lists it.
class KernelMemory final : public PhysicalMemory {
 public:
  explicit KernelMemory(KernelRegisters& registers) : registers_(registers) {}
  uint8_t read8(uint32_t address) override;
  uint16_t read16(uint32_t address) override;
  uint32_t read32(uint32_t address) override;
  void write8(uint32_t address, uint8_t value) override;
  void write16(uint32_t address, uint16_t value) override;
  void write32(uint32_t address, uint32_t value) override;
  uint8_t bios_read8(uint32_t address) override;

 private:
  KernelRegisters& registers_;
};

}  // namespace vornax
