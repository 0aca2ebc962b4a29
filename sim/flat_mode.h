// Physical memory for a program that runs in real mode: each access switches
// the processor into protected mode through a private descriptor table with
// one flat 4 GiB data segment, makes one access through FS and switches back.
// The A20 line is enabled once per run through the keyboard controller.
#pragma once

#include <array>
#include <cstdint>

#include "platform/platform.h"
#include "sim/real_mode_cpu.h"

namespace vornax::sim {

// The module's writable data, in the order it has in the data segment.
struct FlatModeData {
  // Descriptor 0: null. Descriptor 1: data, base 0, limit 0xFFFFF x 4 KiB,
  // present, ring 0, writable, 32-bit (selector 8).
  std::array<uint8_t, 16> flat_gdt = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                      0xFF, 0xFF, 0x00, 0x00, 0x00, 0x92, 0xCF, 0x00};
  uint16_t flat_gdt_offset = 0;         // the table's offset within its segment
  DescriptorTableRegister flat_gdtr{};  // filled at each switch
  DescriptorTableRegister saved_gdtr{}; // the register as found, stored at each switch
  uint8_t a20_done = 0;                 // set by the first enable_a20
};

inline constexpr uint16_t kFlatGdtLimit = 15;       // two descriptors of 8 bytes
inline constexpr uint16_t kFlatDataSelector = 0x08;  // descriptor 1, GDT, ring 0

class FlatModeMemory : public PhysicalMemory {
 public:
  // `flat_gdt_offset` is where the flat-mode data sits in the data segment
  // that `cpu` reports; the keyboard controller is reached through `ports`
  // and its waits pause on `timer`.
  FlatModeMemory(RealModeCpu& cpu, PortIo& ports, TimerSource& timer, uint16_t flat_gdt_offset);

  uint8_t read8(uint32_t address) override;
  uint16_t read16(uint32_t address) override;
  uint32_t read32(uint32_t address) override;
  void write8(uint32_t address, uint8_t value) override;
  void write16(uint32_t address, uint16_t value) override;
  void write32(uint32_t address, uint32_t value) override;
  // The BIOS area lies below one megabyte: a real-mode read, no switch.
  uint8_t bios_read8(uint32_t address) override;

  const FlatModeData& data() const { return data_; }

 private:
  void enter_flat_mode();
  void leave_flat_mode();
  void enable_a20();
  void kbc_wait_ready();
  void kbc_send_command(uint8_t command);

  RealModeCpu& cpu_;
  PortIo& ports_;
  TimerSource& timer_;
  FlatModeData data_;
};

}  // namespace vornax::sim
