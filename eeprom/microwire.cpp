// The Microwire serial EEPROM protocol, driven bit by bit through an adapter's
// EEPROM control register. Every line change is a read-modify-write of the
// whole register, so bits this code does not name keep their state, and every
// step is paced by the PC timer (ticks of 838 ns) rather than by CPU speed.
#include "eeprom/microwire.h"

#include "hw/register_access.h"
#include "hw/timing.h"
#include "platform/console_print.h"

namespace vornax {
namespace {

// Start bit and two-bit opcode, sent as one 3-bit field ahead of the address.
constexpr uint16_t kStartRead = 0b110;
constexpr uint16_t kStartErase = 0b111;
constexpr uint16_t kStartWrite = 0b101;
constexpr int kStartOpcodeBits = 3;
constexpr int kDataBits = 16;

// EWEN and EWDS are opcode 00 with 11 or 00 in the top two address bits; the
// whole command (start bit, opcode, address field) is sent as one word.
constexpr uint16_t kEwen6 = 0x130;   // 1 00 110000
constexpr uint16_t kEwds6 = 0x10F;   // 1 00 001111
constexpr int kEnableCommandBits6 = 9;
constexpr uint16_t kEwen8 = 0x4C0;   // 1 00 11000000
constexpr uint16_t kEwds8 = 0x43C;   // 1 00 00111100
constexpr int kEnableCommandBits8 = 11;

// Only a 64-word part has 6 address bits; every other size is taken as 8.
constexpr int16_t kWordsWith6AddressBits = 64;
constexpr int kAddressBits6 = 6;
constexpr int kAddressBits8 = 8;

// Waits, in timer ticks.
constexpr uint16_t kDataSetupTicks = 1;    // data-in settles before the clock rises
constexpr uint16_t kClockHalfTicks = 2;    // each half of a clock pulse while sending
constexpr uint16_t kShiftInHalfTicks = 1;  // each half of a clock pulse while reading
constexpr uint16_t kSelectLowTicks = 50;   // deselect time that ends a command
constexpr uint16_t kReadySettleTicks = 100;
constexpr uint16_t kReadyPollTicks = 10;
constexpr int kReadyPollLimit = 10000;

// Size detection gives up after this many address bits.
constexpr int kLargestDetectedWords = 256;

constexpr const char* kTimedOutMessage = "EEPROM Command timed out.";

// The control register of one adapter, as the bit routines see it.
struct ControlRegister {
  Platform& p;
  uint32_t address;
  AccessMode mode;

  uint32_t read() const { return reg_read(p, address, mode); }
  void write(uint32_t v) const { reg_write(p, address, v, mode); }
};

int address_bits_for(int16_t words) {
  return words == kWordsWith6AddressBits ? kAddressBits6 : kAddressBits8;
}

void eeprom_clock_pulse(const ControlRegister& r) {
  uint32_t v = r.read();
  v |= kEeClock;
  r.write(v);
  delay_ticks(r.p, kClockHalfTicks);
  v &= ~kEeClock;
  r.write(v);
  delay_ticks(r.p, kClockHalfTicks);
}

void eeprom_begin(const ControlRegister& r) {
  uint32_t v = r.read();
  v &= ~(kEeClock | kEeDataIn | kEeDataOut);
  v |= kEeSelect;
  r.write(v);
}

void eeprom_end(const ControlRegister& r) {
  uint32_t v = r.read();
  v &= ~(kEeSelect | kEeDataIn);
  r.write(v);
  eeprom_clock_pulse(r);
}

// A low phase of the select line: ends the command in progress (and starts the
// programming cycle of ERASE and WRITE), then selects the part again.
void eeprom_select_pulse(const ControlRegister& r) {
  uint32_t v = r.read();
  v &= ~(kEeSelect | kEeClock);
  r.write(v);
  delay_ticks(r.p, kSelectLowTicks);
  v |= kEeSelect;
  r.write(v);
}

// Sends the low n bits of value (1 <= n <= 16), most significant first; higher
// bits of value are dropped, which is how an address is cut to its width.
void eeprom_shift_out(const ControlRegister& r, uint16_t value, int n) {
  value = static_cast<uint16_t>(value << (16 - n));
  for (int i = 0; i < n; ++i) {
    uint32_t v = r.read();
    if (value & 0x8000u)
      v |= kEeDataIn;
    else
      v &= ~kEeDataIn;
    r.write(v);
    delay_ticks(r.p, kDataSetupTicks);
    eeprom_clock_pulse(r);
    value = static_cast<uint16_t>(value << 1);
  }
}

// Clocks in one 16-bit word, most significant bit first; the part presents
// each bit on the rising edge, so it is sampled while the clock is high.
uint16_t eeprom_shift_in16(const ControlRegister& r) {
  uint32_t v = r.read();
  uint16_t result = 0;
  for (int i = 0; i < kDataBits; ++i) {
    v |= kEeClock;
    r.write(v);
    delay_ticks(r.p, kShiftInHalfTicks);
    v = r.read();
    result = static_cast<uint16_t>((result << 1) | ((v & kEeDataOut) ? 1u : 0u));
    v &= ~kEeClock;
    r.write(v);
    delay_ticks(r.p, kShiftInHalfTicks);
  }
  return result;
}

// Ends an ERASE or WRITE (its programming cycle starts as select falls), then
// polls the ready status the part shows on data-out once selected again.
// Returns nullptr when ready, the time-out text otherwise.
const char* eeprom_wait_ready(const ControlRegister& r) {
  eeprom_select_pulse(r);
  delay_ticks(r.p, kReadySettleTicks);
  for (int poll = 0; poll < kReadyPollLimit; ++poll) {
    delay_ticks(r.p, kReadyPollTicks);
    if (r.read() & kEeDataOut) return nullptr;
  }
  return kTimedOutMessage;
}

// The clock edges of size detection's data phase, paced by the spin loop.
void eeprom_clock_high_slow(const ControlRegister& r, uint32_t& v) {
  v |= kEeClock;
  r.write(v);
  spin_delay(r.p);
}

void eeprom_clock_low_slow(const ControlRegister& r, uint32_t& v) {
  v &= ~kEeClock;
  r.write(v);
  spin_delay(r.p);
}

uint16_t eeprom_shift_in16_slow(const ControlRegister& r) {
  uint32_t v = r.read();
  v &= ~(kEeDataIn | kEeDataOut);
  uint16_t result = 0;
  for (int i = 0; i < kDataBits; ++i) {
    result = static_cast<uint16_t>(result << 1);
    eeprom_clock_high_slow(r, v);
    v = r.read();
    v &= ~kEeDataIn;
    if (v & kEeDataOut) result = static_cast<uint16_t>(result + 1);
    eeprom_clock_low_slow(r, v);
  }
  return result;
}

}  // namespace

void eeprom_read_words(Platform& p, uint32_t reg, int16_t words, uint16_t first, uint16_t* out,
                       int16_t count, AccessMode mode) {
  const ControlRegister r{p, reg, mode};
  const int address_bits = address_bits_for(words);
  eeprom_begin(r);
  for (int16_t i = 0; i < count; ++i) {
    eeprom_shift_out(r, kStartRead, kStartOpcodeBits);
    eeprom_shift_out(r, static_cast<uint16_t>(first + i), address_bits);
    // The part answers the last address bit with its leading zero, so the
    // data clocks follow at once.
    out[i] = eeprom_shift_in16(r);
    eeprom_select_pulse(r);
  }
  eeprom_end(r);
}

void eeprom_write_word(Platform& p, uint32_t reg, int16_t words, uint16_t address, uint16_t value,
                       AccessMode mode) {
  const ControlRegister r{p, reg, mode};
  const bool six_bits = words == kWordsWith6AddressBits;
  const uint16_t ewen = six_bits ? kEwen6 : kEwen8;
  const uint16_t ewds = six_bits ? kEwds6 : kEwds8;
  const int enable_bits = six_bits ? kEnableCommandBits6 : kEnableCommandBits8;
  const int address_bits = six_bits ? kAddressBits6 : kAddressBits8;

  eeprom_begin(r);
  eeprom_shift_out(r, ewen, enable_bits);

  eeprom_select_pulse(r);
  eeprom_shift_out(r, kStartErase, kStartOpcodeBits);
  eeprom_shift_out(r, address, address_bits);
  if (const char* timed_out = eeprom_wait_ready(r)) {
    // The part is left selected and write-enabled; the next operation's
    // begin takes it from there.
    con_printf(p, "%s", timed_out);
    return;
  }

  eeprom_select_pulse(r);
  eeprom_shift_out(r, kStartWrite, kStartOpcodeBits);
  eeprom_shift_out(r, address, address_bits);
  eeprom_shift_out(r, value, kDataBits);
  if (const char* timed_out = eeprom_wait_ready(r)) {
    con_printf(p, "%s", timed_out);
    return;
  }

  eeprom_select_pulse(r);
  eeprom_shift_out(r, ewds, enable_bits);
  eeprom_end(r);

  uint16_t read_back = 0;
  eeprom_read_words(p, reg, words, address, &read_back, 1, mode);
  if (read_back != value)
    con_printf(p, "Error: Writing EEPROM addr %02X failed.", static_cast<unsigned>(address));
}

int16_t eeprom_detect_size(Platform& p, uint32_t reg, AccessMode mode) {
  const ControlRegister r{p, reg, mode};
  int size = 1;

  uint32_t v = r.read();
  v &= ~(kEeClock | kEeDataIn | kEeDataOut);
  v |= kEeSelect;
  r.write(v);
  eeprom_shift_out(r, kStartRead, kStartOpcodeBits);

  // Clock address bits of 0 until the part answers with its leading zero: the
  // number of bits it took is its address width.
  v = r.read();
  for (;;) {
    size *= 2;
    v |= kEeDataOut;
    v &= ~kEeDataIn;
    r.write(v);
    eeprom_clock_pulse(r);
    v = r.read();
    if (size > kLargestDetectedWords) {
      size = 0;
      break;
    }
    if (!(v & kEeDataOut)) break;
  }

  eeprom_shift_in16_slow(r);  // word 0, dropped
  eeprom_end(r);
  return static_cast<int16_t>(size);
}

}  // namespace vornax
