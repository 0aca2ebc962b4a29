// How a simulated serial EEPROM is built: size, contents, timing and faults.
#pragma once

#include <cstdint>
#include <vector>

namespace vornax::sim {

struct EepromFaults {
  bool bits_never_program = false;  // programming cycles leave the word unchanged (verification fails)
  bool never_ready = false;         // data-out stays busy after a programming command (time-out)
  bool absent = false;              // no part at all: data-out floats high
  bool data_out_stuck_low = false;  // data-out held low
  bool ignores_ewen = false;        // EWEN is not taken: ERASE and WRITE stay disabled
};

struct EepromConfig {
  int address_bits = 6;           // 6 (64 words, 93C46-class) or 8 (256 words, 93C66-class)
  std::vector<uint16_t> words;    // contents; missing words read as 0xFFFF (erased)
  uint64_t program_time_ns = 2'000'000;  // one ERASE or WRITE cycle ("slow part": raise it)
  EepromFaults faults;
};

// Which way the adapter exposes its EEPROM control register.
enum class AdapterFamily { A, B };  // A: I/O port at I/O base + 0x0E, 8 bits; B: memory base + 0x10, 32 bits

}  // namespace vornax::sim
