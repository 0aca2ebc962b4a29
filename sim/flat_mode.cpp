// The switch into protected mode for one physical memory access, and the A20
// gate opened through the keyboard controller's output port.
#include "sim/flat_mode.h"

#include "sim/pc_io_ports.h"

namespace vornax::sim {
namespace {

constexpr uint32_t kSegmentShift = 4;            // real mode: linear = segment x 16 + offset
constexpr uint32_t kSegmentPart = 0xF0000;       // a 64 KiB-aligned segment base below 1 MiB
constexpr uint32_t kKbcPollPasses = 11;          // the wait gives up after 11 x 65536 polls
constexpr uint32_t kKbcPollsPerPass = 65536;

}  // namespace

FlatModeMemory::FlatModeMemory(RealModeCpu& cpu, PortIo& ports, TimerSource& timer,
                               uint16_t flat_gdt_offset)
    : cpu_(cpu), ports_(ports), timer_(timer) {
  data_.flat_gdt_offset = flat_gdt_offset;
}

void FlatModeMemory::kbc_wait_ready() {
  for (uint32_t pass = 0; pass < kKbcPollPasses; ++pass) {
    for (uint32_t poll = 0; poll < kKbcPollsPerPass; ++poll) {
      if (!(ports_.in8(kKbcStatusPort) & kKbcStatusInputFull)) return;
      timer_.read_count();  // a short pause between two polls
    }
  }
  // Never emptied: go on as if it were ready; the caller is not told.
}

void FlatModeMemory::kbc_send_command(uint8_t command) {
  ports_.out8(kKbcStatusPort, command);
  kbc_wait_ready();
}

void FlatModeMemory::enable_a20() {
  if (data_.a20_done != 0) return;
  data_.a20_done = 1;  // once per run, whatever the controller does below
  kbc_wait_ready();
  kbc_send_command(kKbcCmdWriteOutputPort);
  ports_.out8(kKbcDataPort, kKbcOutputPortA20On);
  kbc_wait_ready();
}

void FlatModeMemory::enter_flat_mode() {
  cpu_.cli();
  enable_a20();
  data_.flat_gdtr.limit = kFlatGdtLimit;
  data_.flat_gdtr.base = cpu_.data_segment_linear() + data_.flat_gdt_offset;
  data_.saved_gdtr = cpu_.sgdt();
  cpu_.lgdt(data_.flat_gdtr);
  cpu_.write_cr0(cpu_.read_cr0() | kCr0ProtectionEnable);
  cpu_.jump_near();
  cpu_.load_fs(kFlatDataSelector);
  // Still in protected mode with interrupts off; the code segment keeps its
  // real-mode cache, so execution simply goes on.
}

void FlatModeMemory::leave_flat_mode() {
  cpu_.write_cr0(cpu_.read_cr0() & ~kCr0ProtectionEnable);
  cpu_.jump_near();
  cpu_.lgdt(data_.saved_gdtr);
  cpu_.sti();  // always on afterwards, whatever the flag was before
}

uint8_t FlatModeMemory::read8(uint32_t address) {
  enter_flat_mode();
  const uint8_t value = cpu_.fs_read8(address);
  leave_flat_mode();
  return value;
}

uint16_t FlatModeMemory::read16(uint32_t address) {
  enter_flat_mode();
  const uint16_t value = cpu_.fs_read16(address);
  leave_flat_mode();
  return value;
}

uint32_t FlatModeMemory::read32(uint32_t address) {
  enter_flat_mode();
  const uint32_t value = cpu_.fs_read32(address);
  leave_flat_mode();
  return value;
}

void FlatModeMemory::write8(uint32_t address, uint8_t value) {
  enter_flat_mode();
  cpu_.fs_write8(address, value);
  leave_flat_mode();
}

void FlatModeMemory::write16(uint32_t address, uint16_t value) {
  enter_flat_mode();
  cpu_.fs_write16(address, value);
  leave_flat_mode();
}

void FlatModeMemory::write32(uint32_t address, uint32_t value) {
  enter_flat_mode();
  cpu_.fs_write32(address, value);
  leave_flat_mode();
}

uint8_t FlatModeMemory::bios_read8(uint32_t address) {
  // A far pointer into the BIOS area: segment 0xE000 or 0xF000 and the low 16 bits.
  const auto segment = static_cast<uint16_t>((address & kSegmentPart) >> kSegmentShift);
  const auto offset = static_cast<uint16_t>(address);
  return cpu_.real_read8(segment, offset);
}

}  // namespace vornax::sim
