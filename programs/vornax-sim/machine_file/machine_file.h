// The machine file: a simulated PC described as JSON ("format":
// "vornax-machine", "version": 1), read with every field checked and written
// back in one canonical, readable layout (hex strings for IDs and words, EEPROM
// words eight to a line). docs/machine-file.md describes every field.
#pragma once

#include <cstdint>
#include <string>

#include "programs/vornax-sim/machine_file/machine_file_fields.h"
#include "programs/vornax-sim/machine_file/machine_journal.h"
#include "sim/machine_config.h"

namespace vornax::sim {

inline constexpr const char* kMachineFileFormat = "vornax-machine";
inline constexpr int kMachineFileVersion = 1;

// The two EEPROM sizes a machine file may give, and what family B reads.
inline constexpr int kSmallEepromWords = 64;   // 6 address bits
inline constexpr int kLargeEepromWords = 256;  // 8 address bits

// The largest machine file read: eight adapters with 256-word parts take
// about 30 KiB, so this holds hundreds of adapters and thousands of PCI
// functions; a larger file is no machine, and reading it would only cost
// memory (a value echoed in a message, a 100 MB string, took 576 MiB).
inline constexpr uint64_t kMaxMachineFileBytes = 1u << 20;

// Throws MachineFileError naming the field and the problem.
MachineConfig machine_from_json_text(const std::string& text);

// The canonical text of a machine; machine_from_json_text reads it back to the
// same configuration.
std::string machine_to_json_text(const MachineConfig& config);

// A machine file as loaded: its configuration with the journal of completed
// cycles beside it replayed, the text it was read from, and what replay found.
struct LoadedMachine {
  MachineConfig config;
  std::string text;
  JournalReplay journal;
};

// Reads and checks a machine file and replays its journal. Throws
// MachineFileError; a file that cannot be read gives an error with an empty path.
LoadedMachine load_machine(const std::string& file_name);
MachineConfig load_machine_file(const std::string& file_name);

}  // namespace vornax::sim
