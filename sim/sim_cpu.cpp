// The simulated processor: mode switch state, descriptor loads and FS access.
#include "sim/sim_cpu.h"

#include <string>

#include "common/format_text.h"
#include "sim/sim_fault.h"

namespace vornax::sim {
namespace {

// Runs instructions against the bus, each one advancing the virtual clock. A flat access depends
// on order: lgdt sets the table, write_cr0 turns PE on, jump_near settles the pending flush, and
// load_fs fills fs_ from the table in memory. fs_access then consults that cache, so it still
// works once PE is off again, though with a recorded violation. Risky sequences are logged and
// carry on; impossible ones throw Fault.
constexpr uint32_t kSegmentShift = 4;
constexpr uint16_t kSelectorTableLocal = 0x0004;  // TI: the selector points into the LDT
constexpr uint16_t kSelectorIndexShift = 3;
constexpr uint32_t kDescriptorBytes = 8;
constexpr uint32_t kFlatLimit = 0xFFFFFFFF;
constexpr uint32_t kPageGranularShift = 12;
constexpr uint32_t kPageOffsetMask = 0xFFF;

// Access byte and flags of a segment descriptor.
constexpr uint8_t kAccessPresent = 0x80;
constexpr uint8_t kAccessCodeOrData = 0x10;  // S: not a system descriptor
constexpr uint8_t kAccessCode = 0x08;
constexpr uint8_t kAccessDataWritable = 0x02;
constexpr uint8_t kAccessCodeReadable = 0x02;
constexpr uint8_t kFlagGranularity = 0x08;  // in the high nibble of byte 6

// A descriptor read as two little-endian dwords: where its fields lie.
constexpr uint32_t kLowLimit0To15 = 0x0000FFFF;
constexpr uint32_t kLowBaseShift = 16;           // base bits 0-15 in the low dword's top half
constexpr uint32_t kHighBase16To23 = 0x000000FF;
constexpr uint32_t kHighBase24To31 = 0xFF000000;
constexpr uint32_t kHighLimit16To19 = 0x000F0000;
constexpr uint32_t kHighAccessShift = 8;
constexpr uint32_t kHighFlagsShift = 20;
constexpr uint32_t kFlagsMask = 0x0F;

struct Descriptor {
  uint32_t base;
  uint32_t limit;  // in bytes, granularity applied
  uint8_t access;
};

// Gathers the scattered base and limit fields. Example: low 0x0000FFFF and high 0x00CF9200 give
// flags 0xC, raw limit 0xFFFFF and access byte 0x92; the granularity bit is set, so the limit
// grows to 0xFFFFFFFF, and the base is 0.
Descriptor decode_descriptor(uint32_t low, uint32_t high) {
  const auto flags = static_cast<uint8_t>((high >> kHighFlagsShift) & kFlagsMask);
  uint32_t limit = (low & kLowLimit0To15) | (high & kHighLimit16To19);
  if (flags & kFlagGranularity) limit = (limit << kPageGranularShift) | kPageOffsetMask;
  const uint32_t base = (low >> kLowBaseShift) | ((high & kHighBase16To23) << kLowBaseShift) |
                        (high & kHighBase24To31);
  return {base, limit, static_cast<uint8_t>(high >> kHighAccessShift)};
}

// The messages print every value as unsigned long (%lX), whatever its width.
std::string text(const char* format, unsigned long a, unsigned long b = 0, unsigned long c = 0) {
  return format_text(format, a, b, c);
}

bool writable_data(uint8_t access) {
  return (access & kAccessCodeOrData) && !(access & kAccessCode) && (access & kAccessDataWritable);
}

}  // namespace

SimCpu::SimCpu(SimBus& bus, A20Gate& a20, uint16_t data_segment)
    : bus_(bus), a20_(a20), data_segment_(data_segment) {}

// Callers run this before they change any state, so write_cr0 is not blamed for the flush it is
// about to make necessary. Clearing the flag limits the log to one record per mode change.
void SimCpu::execute(uint64_t cost_ns) {
  bus_.clock().advance(cost_ns);
  if (flush_pending_) {
    flush_pending_ = false;
    violations_.record("instruction run from the prefetch queue after CR0.PE changed, before a jump flushed it");
  }
}

// With the gate closed, bit 20 is forced to 0, so 0x00100000 lands on 0 and 0x00300000 on
// 0x00200000.
uint32_t SimCpu::linear_to_physical(uint32_t linear) {
  return a20_.a20_enabled() ? linear : linear & ~kA20Bit;
}

void SimCpu::cli() {
  execute(bus_.costs().simple_instruction_ns);
  interrupt_flag_ = false;
}

void SimCpu::sti() {
  execute(bus_.costs().simple_instruction_ns);
  if (protected_mode())
    violations_.record("interrupts enabled in protected mode with only a real-mode vector table");
  interrupt_flag_ = true;
}

DescriptorTableRegister SimCpu::sgdt() {
  execute(bus_.costs().system_instruction_ns);
  return gdtr_;
}

void SimCpu::lgdt(const DescriptorTableRegister& gdtr) {
  execute(bus_.costs().system_instruction_ns);
  gdtr_ = gdtr;
}

uint32_t SimCpu::read_cr0() {
  execute(bus_.costs().system_instruction_ns);
  return cr0_;
}

void SimCpu::write_cr0(uint32_t value) {
  execute(bus_.costs().system_instruction_ns);
  // XOR leaves the bits that differ: from 0x10, writing 0x11 changes PE alone and passes, while
  // writing 0x01 also drops bit 4 and is recorded. The value is stored either way.
  if ((value ^ cr0_) & ~kCr0ProtectionEnable)
    violations_.record(text("CR0 written as 0x%08lX over 0x%08lX: bits other than PE changed", value, cr0_));
  const bool was_protected = protected_mode();
  cr0_ = value;
  if (protected_mode() == was_protected) return;
  flush_pending_ = true;
  if (protected_mode()) {
    ++switches_;
    if (interrupt_flag_)
      violations_.record("protection enabled with interrupts on: the next interrupt would fault");
  }
}

// Bypasses execute, since the jump is the one instruction allowed to follow a PE change; going
// through it would record a violation for the very flush being made.
void SimCpu::jump_near() {
  bus_.clock().advance(bus_.costs().simple_instruction_ns);
  flush_pending_ = false;
}

void SimCpu::load_fs(uint16_t selector) {
  execute(bus_.costs().system_instruction_ns);
  if (!protected_mode()) {
    // Real mode: only the base follows the selector; the hidden limit and
    // access rights stay as they were (which is what keeps a flat FS usable).
    fs_.selector = selector;
    fs_.base = static_cast<uint32_t>(selector) << kSegmentShift;
    return;
  }
  if (selector & kSelectorTableLocal)
    throw Fault(text("MOV FS,0x%04lX: the selector points into an LDT, and none is loaded", selector));
  // Dropping the low three bits leaves the index, so 0x0008 and 0x000B both give offset 8. Index 0
  // is the null selector: loading it raises nothing but marks FS unusable, and the next FS access
  // faults.
  const uint32_t index_offset = static_cast<uint32_t>(selector >> kSelectorIndexShift) * kDescriptorBytes;
  if (index_offset == 0) {
    fs_ = SegmentCache{selector, 0, 0, 0, false};
    return;
  }
  // The limit is the offset of the table's last byte, so all eight descriptor bytes must fit:
  // offset 8 needs a limit of at least 0x000F.
  if (index_offset + kDescriptorBytes - 1 > gdtr_.limit)
    throw Fault(text("#GP on MOV FS,0x%04lX: the descriptor lies beyond the GDT limit 0x%04lX", selector,
                     gdtr_.limit));
  const uint32_t at = gdtr_.base + index_offset;
  // The fetch goes over the bus, so it costs two memory accesses and passes the A20 gate, which
  // can redirect a table whose address has bit 20 set.
  const uint32_t low = bus_.mem_read(linear_to_physical(at), sizeof(uint32_t));
  const uint32_t high = bus_.mem_read(linear_to_physical(at + sizeof(uint32_t)), sizeof(uint32_t));
  const Descriptor d = decode_descriptor(low, high);
  const uint8_t access = d.access;
  // Readable code may be loaded into FS, so access byte 0x9A passes and 0x98 faults. fs_ is
  // replaced only after these checks, so a Fault leaves the previous segment in place.
  if (!(access & kAccessCodeOrData) || ((access & kAccessCode) && !(access & kAccessCodeReadable)))
    throw Fault(text("#GP on MOV FS,0x%04lX: descriptor at 0x%08lX (access byte 0x%02lX) is not a data segment",
                     selector, at, access));
  if (!(access & kAccessPresent))
    throw Fault(text("#NP on MOV FS,0x%04lX: descriptor at 0x%08lX is not present", selector, at));
  fs_ = SegmentCache{selector, d.base, d.limit, access, true};
}

// Writable data is required even for reads, so a readable code segment with base 0 and the full
// limit loads but still fails here.
bool SimCpu::fs_is_flat() const {
  return fs_.usable && fs_.base == 0 && fs_.limit == kFlatLimit && writable_data(fs_.access);
}

uint32_t SimCpu::fs_access(uint32_t offset, unsigned width_bytes, bool write, uint32_t value) {
  execute(bus_.costs().simple_instruction_ns);
  ++fs_accesses_;
  if (!fs_is_flat())
    throw Fault(text("FS access at offset 0x%08lX without the flat descriptor in FS (base 0x%08lX, limit "
                     "0x%08lX): the processor would raise #GP or reach the wrong memory",
                     offset, fs_.base, fs_.usable ? fs_.limit : 0));
  if (!protected_mode())
    violations_.record(text("FS access at 0x%08lX outside the protected-mode window", offset));
  const uint32_t physical = linear_to_physical(fs_.base + offset);
  if (write) {
    bus_.mem_write(physical, value, width_bytes);
    return 0;
  }
  return bus_.mem_read(physical, width_bytes);
}

uint8_t SimCpu::fs_read8(uint32_t offset) { return static_cast<uint8_t>(fs_access(offset, 1, false, 0)); }
uint16_t SimCpu::fs_read16(uint32_t offset) { return static_cast<uint16_t>(fs_access(offset, 2, false, 0)); }
uint32_t SimCpu::fs_read32(uint32_t offset) { return fs_access(offset, 4, false, 0); }
void SimCpu::fs_write8(uint32_t offset, uint8_t value) { fs_access(offset, 1, true, value); }
void SimCpu::fs_write16(uint32_t offset, uint16_t value) { fs_access(offset, 2, true, value); }
void SimCpu::fs_write32(uint32_t offset, uint32_t value) { fs_access(offset, 4, true, value); }

uint8_t SimCpu::real_read8(uint16_t segment, uint16_t offset) {
  execute(bus_.costs().simple_instruction_ns);
  if (protected_mode())
    violations_.record(text("real-mode far pointer %04lX:%04lX used in protected mode", segment, offset));
  // The sum is kept in 32 bits so a carry past 1 MiB survives: FFFF:0010 gives 0x00100000, which
  // the A20 gate then passes or wraps to 0.
  const uint32_t linear = (static_cast<uint32_t>(segment) << kSegmentShift) + offset;
  return static_cast<uint8_t>(bus_.mem_read(linear_to_physical(linear), 1));
}

uint32_t SimCpu::data_segment_linear() {
  execute(bus_.costs().simple_instruction_ns);
  return static_cast<uint32_t>(data_segment_) << kSegmentShift;
}

}  // namespace vornax::sim
