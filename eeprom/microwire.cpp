// The Microwire serial EEPROM protocol, driven bit by bit through an adapter's
// EEPROM control register. Every line change is a read-modify-write of the
// whole register, so bits this code does not name keep their state, and every
// step is paced by the PC timer (ticks of 838 ns) rather than by CPU speed.
#include "eeprom/microwire.h"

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

int address_bits_for(int16_t words) {
  return words == kWordsWith6AddressBits ? kAddressBits6 : kAddressBits8;
}

Task<> eeprom_clock_pulse(const EepromDevice& d) {
  uint32_t v = d.read_lines();
  v |= kEeClock;
  d.write_lines(v);
  co_await d.wait_ticks(kClockHalfTicks);
  v &= ~kEeClock;
  d.write_lines(v);
  co_await d.wait_ticks(kClockHalfTicks);
}

void eeprom_begin(const EepromDevice& d) {
  uint32_t v = d.read_lines();
  v &= ~(kEeClock | kEeDataIn | kEeDataOut);
  v |= kEeSelect;
  d.write_lines(v);
}

Task<> eeprom_end(const EepromDevice& d) {
  uint32_t v = d.read_lines();
  v &= ~(kEeSelect | kEeDataIn);
  d.write_lines(v);
  co_await eeprom_clock_pulse(d);
}

// A low phase of the select line: ends the command in progress (and starts the
// programming cycle of ERASE and WRITE), then selects the part again.
Task<> eeprom_select_pulse(const EepromDevice& d) {
  uint32_t v = d.read_lines();
  v &= ~(kEeSelect | kEeClock);
  d.write_lines(v);
  co_await d.wait_ticks(kSelectLowTicks);
  v |= kEeSelect;
  d.write_lines(v);
}

// Sends the low n bits of value (1 <= n <= 16), most significant first; higher
// bits of value are dropped, which is how an address is cut to its width.
Task<> eeprom_shift_out(const EepromDevice& d, uint16_t value, int n) {
  value = static_cast<uint16_t>(value << (16 - n));
  for (int i = 0; i < n; ++i) {
    uint32_t v = d.read_lines();
    if (value & 0x8000u)
      v |= kEeDataIn;
    else
      v &= ~kEeDataIn;
    d.write_lines(v);
    co_await d.wait_ticks(kDataSetupTicks);
    co_await eeprom_clock_pulse(d);
    value = static_cast<uint16_t>(value << 1);
  }
}

// Clocks in one 16-bit word, most significant bit first; the part presents
// each bit on the rising edge, so it is sampled while the clock is high.
Task<uint16_t> eeprom_shift_in16(const EepromDevice& d) {
  uint32_t v = d.read_lines();
  uint16_t result = 0;
  for (int i = 0; i < kDataBits; ++i) {
    v |= kEeClock;
    d.write_lines(v);
    co_await d.wait_ticks(kShiftInHalfTicks);
    v = d.read_lines();
    result = static_cast<uint16_t>((result << 1) | ((v & kEeDataOut) ? 1u : 0u));
    v &= ~kEeClock;
    d.write_lines(v);
    co_await d.wait_ticks(kShiftInHalfTicks);
  }
  co_return result;
}

// Ends an ERASE or WRITE (its programming cycle starts as select falls), then
// polls the ready status the part shows on data-out once selected again.
// False when the part never showed ready.
Task<bool> eeprom_wait_ready(const EepromDevice& d) {
  co_await eeprom_select_pulse(d);
  co_await d.wait_ticks(kReadySettleTicks);
  d.pacing.cycle_begins();
  for (int poll = 0; poll < kReadyPollLimit; ++poll) {
    co_await d.wait_to_poll(kReadyPollTicks);
    if (d.read_lines() & kEeDataOut) {
      d.pacing.cycle_ends();
      co_return true;
    }
  }
  d.pacing.cycle_ends();
  co_return false;
}

// The clock edges of size detection's data phase, paced by the spin loop.
void eeprom_clock_high_slow(const EepromDevice& d, uint32_t& v) {
  v |= kEeClock;
  d.write_lines(v);
  d.spin();
}

void eeprom_clock_low_slow(const EepromDevice& d, uint32_t& v) {
  v &= ~kEeClock;
  d.write_lines(v);
  d.spin();
}

uint16_t eeprom_shift_in16_slow(const EepromDevice& d) {
  uint32_t v = d.read_lines();
  v &= ~(kEeDataIn | kEeDataOut);
  uint16_t result = 0;
  for (int i = 0; i < kDataBits; ++i) {
    result = static_cast<uint16_t>(result << 1);
    eeprom_clock_high_slow(d, v);
    v = d.read_lines();
    v &= ~kEeDataIn;
    if (v & kEeDataOut) result = static_cast<uint16_t>(result + 1);
    eeprom_clock_low_slow(d, v);
  }
  return result;
}

}  // namespace

Task<> eeprom_read_words(EepromDevice d, uint16_t first, uint16_t* out, int16_t count) {
  const int address_bits = address_bits_for(d.words);
  eeprom_begin(d);
  for (int16_t i = 0; i < count; ++i) {
    co_await eeprom_shift_out(d, kStartRead, kStartOpcodeBits);
    co_await eeprom_shift_out(d, static_cast<uint16_t>(first + i), address_bits);
    // The part answers the last address bit with its leading zero, so the
    // data clocks follow at once.
    out[i] = co_await eeprom_shift_in16(d);
    co_await eeprom_select_pulse(d);
  }
  co_await eeprom_end(d);
}

Task<WordWrite> eeprom_write_word(EepromDevice d, uint16_t address, uint16_t value) {
  const bool six_bits = d.words == kWordsWith6AddressBits;
  const uint16_t ewen = six_bits ? kEwen6 : kEwen8;
  const uint16_t ewds = six_bits ? kEwds6 : kEwds8;
  const int enable_bits = six_bits ? kEnableCommandBits6 : kEnableCommandBits8;
  const int address_bits = six_bits ? kAddressBits6 : kAddressBits8;

  eeprom_begin(d);
  co_await eeprom_shift_out(d, ewen, enable_bits);

  co_await eeprom_select_pulse(d);
  co_await eeprom_shift_out(d, kStartErase, kStartOpcodeBits);
  co_await eeprom_shift_out(d, address, address_bits);
  if (!co_await eeprom_wait_ready(d)) {
    // The part is left selected and write-enabled; the next operation's
    // begin takes it from there.
    co_return WordWrite{address, value, EepromWriteStatus::kTimedOut};
  }

  co_await eeprom_select_pulse(d);
  co_await eeprom_shift_out(d, kStartWrite, kStartOpcodeBits);
  co_await eeprom_shift_out(d, address, address_bits);
  co_await eeprom_shift_out(d, value, kDataBits);
  if (!co_await eeprom_wait_ready(d)) co_return WordWrite{address, value, EepromWriteStatus::kTimedOut};

  co_await eeprom_select_pulse(d);
  co_await eeprom_shift_out(d, ewds, enable_bits);
  co_await eeprom_end(d);

  uint16_t read_back = 0;
  co_await eeprom_read_words(d, address, &read_back, 1);
  co_return WordWrite{address, value,
                      read_back == value ? EepromWriteStatus::kWritten : EepromWriteStatus::kVerifyFailed};
}

Task<int16_t> eeprom_detect_size(EepromDevice d) {
  int size = 1;

  uint32_t v = d.read_lines();
  v &= ~(kEeClock | kEeDataIn | kEeDataOut);
  v |= kEeSelect;
  d.write_lines(v);
  co_await eeprom_shift_out(d, kStartRead, kStartOpcodeBits);

  // Clock address bits of 0 until the part answers with its leading zero: the
  // number of bits it took is its address width.
  v = d.read_lines();
  for (;;) {
    size *= 2;
    v |= kEeDataOut;
    v &= ~kEeDataIn;
    d.write_lines(v);
    co_await eeprom_clock_pulse(d);
    v = d.read_lines();
    if (size > kLargestDetectedWords) {
      size = 0;
      break;
    }
    if (!(v & kEeDataOut)) break;
  }

  eeprom_shift_in16_slow(d);  // word 0, dropped
  co_await eeprom_end(d);
  co_return static_cast<int16_t>(size);
}

}  // namespace vornax
