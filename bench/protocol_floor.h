// The floor of the EEPROM protocol's virtual time: the waits the protocol
// itself makes (in timer ticks of 838 ns) and the part's programming time,
// leaving out the register and timer accesses. A run's virtual time divided
// by its floor shows what the accesses add.
#pragma once

#include <cstdint>

namespace vornax::bench {

inline constexpr uint64_t kTickNs = 838;
inline constexpr uint64_t kProgramTimeNs = 2'000'000;  // the simulated part's default cycle

// Waits of the protocol in timer ticks.
inline constexpr uint64_t kBitSentTicks = 1 + 2 + 2;
inline constexpr uint64_t kBitReadTicks = 1 + 1;
inline constexpr uint64_t kSelectPulseTicks = 50;
inline constexpr uint64_t kEndTicks = 2 + 2;
inline constexpr uint64_t kReadySettleTicks = 100;
inline constexpr uint64_t kReadyPollTicks = 10;
inline constexpr uint64_t kInitSettleTicks = 119;  // delay_us(100) at the end of an adapter's setup

// Start bit, opcode and address: READ, ERASE, EWEN and EWDS alike.
inline uint64_t command_bits(int address_bits) { return 3 + static_cast<uint64_t>(address_bits); }

// One eeprom_read_words call of `count` words (one READ and select pulse per word).
inline uint64_t read_floor_ticks(int address_bits, uint64_t count = 1) {
  return count * (command_bits(address_bits) * kBitSentTicks + 16 * kBitReadTicks + kSelectPulseTicks) +
         kEndTicks;
}

// The cycle starts as select falls; the part is seen ready at the first poll
// after its programming time, and at the earliest at the first poll.
inline uint64_t ready_floor_ticks(uint64_t program_time_ns = kProgramTimeNs) {
  const uint64_t program_ticks = (program_time_ns + kTickNs - 1) / kTickNs;
  const uint64_t before_polls = kSelectPulseTicks + kReadySettleTicks;
  uint64_t polls = 1;
  if (program_ticks > before_polls + kReadyPollTicks)
    polls = (program_ticks - before_polls + kReadyPollTicks - 1) / kReadyPollTicks;
  return before_polls + polls * kReadyPollTicks;
}

// EWEN, ERASE, ready, WRITE, ready, EWDS, end, and the read-back.
inline uint64_t write_floor_ticks(int address_bits) {
  const uint64_t bits = command_bits(address_bits);
  return bits * kBitSentTicks                                 // EWEN
         + kSelectPulseTicks + bits * kBitSentTicks           // ERASE
         + ready_floor_ticks()                                //
         + kSelectPulseTicks + (bits + 16) * kBitSentTicks    // WRITE
         + ready_floor_ticks()                                //
         + kSelectPulseTicks + bits * kBitSentTicks           // EWDS
         + kEndTicks                                          //
         + read_floor_ticks(address_bits);                    // read-back
}

// Reading the whole part and storing the checksum word.
inline uint64_t checksum_update_floor_ticks(int address_bits, uint64_t words) {
  return read_floor_ticks(address_bits, words) + write_floor_ticks(address_bits);
}

// Size detection's timer waits: READ sent, a clock pulse per address bit up
// to the leading zero, then the end; its 16 slow data bits wait on spin loops,
// which are charged separately (spin_floor_ns).
inline uint64_t detect_size_floor_ticks(int address_bits) {
  return 3 * kBitSentTicks + static_cast<uint64_t>(address_bits) * (2 + 2) + kEndTicks;
}
inline constexpr uint64_t kDetectSizeSpins = 32;  // two spin loops per slow data bit

}  // namespace vornax::bench
