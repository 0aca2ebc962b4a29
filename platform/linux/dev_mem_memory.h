// PhysicalMemory on real x86 Linux: physical addresses through mappings of
// /dev/mem. Pages are mapped on first use and kept for the run; every access is
// one load or store of its width, made by LinuxSystem::mapped_read and
// mapped_write (a volatile pointer on the real system). No processor mode
// is switched: the keyboard controller, descriptor tables and CR0 stay as the
// kernel keeps them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/linux/linux_system.h"
#include "platform/pc_hardware.h"
#include "platform/platform.h"

namespace vornax {

inline constexpr const char* kDevMemPath = "/dev/mem";
inline constexpr uint64_t kPageSize = 4096;  // x86 base page
// The system BIOS area below one megabyte, mapped whole and read-only.

class DevMemMemory final : public PhysicalMemory {
 public:
  explicit DevMemMemory(LinuxSystem& sys) : sys_(sys) {}
  ~DevMemMemory() override;
  DevMemMemory(const DevMemMemory&) = delete;
  DevMemMemory& operator=(const DevMemMemory&) = delete;

  uint8_t read8(uint32_t address) override;
  uint16_t read16(uint32_t address) override;
  uint32_t read32(uint32_t address) override;
  void write8(uint32_t address, uint8_t value) override;
  void write16(uint32_t address, uint16_t value) override;
  void write32(uint32_t address, uint32_t value) override;
  uint8_t bios_read8(uint32_t address) override;

  // Maps the page of a register now, as its first access would, and says
  // where it is: loads and stores there need no system call.
  volatile uint8_t* map_register(uint32_t address, unsigned width_bytes) { return locate(address, width_bytes, true); }

 private:
  struct Mapping {
    uint64_t first;  // physical address of the first mapped page
    uint64_t size;   // bytes, whole pages
    uint8_t* base;
    bool writable;
  };

  // Where [address, address + width) is mapped, mapping its pages first when needed.
  uint8_t* locate(uint32_t address, unsigned width_bytes, bool write);
  uint8_t* map_pages(uint64_t first, uint64_t size, bool writable, uint32_t address, const std::string& region);
  void open_dev_mem(const std::string& region);

  LinuxSystem& sys_;
  int fd_ = -1;
  std::vector<Mapping> mappings_;
  std::size_t last_hit_ = 0;
  bool bios_area_mapped_ = false;
};

}  // namespace vornax
