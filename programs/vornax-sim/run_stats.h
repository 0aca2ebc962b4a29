// What one vornax-sim run cost: the simulated PC's time against the host's,
// with the work that filled it. Printed on standard error after the run
// (--stats), one "name: value" line each, for people and scripts alike.
#pragma once

#include <cstdint>
#include <string>

namespace vornax::sim {

struct RunStats {
  uint64_t modelled_ns = 0;         // the virtual clock at the end of the run
  uint64_t host_ns = 0;             // the process's own time, load and save included
  uint64_t programming_cycles = 0;  // completed EEPROM programming cycles
  uint64_t register_accesses = 0;   // simulated I/O port and device register accesses
};

// The lines, each ending in a line feed:
//   modelled_seconds: 1.874213
//   host_seconds: 0.031020
//   modelled_over_host: 60.4
//   programming_cycles: 520
//   register_accesses: 1043116
std::string stats_text(const RunStats& stats);

}  // namespace vornax::sim
