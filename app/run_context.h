// The run state and what every per-adapter operation of the run sequence works
// on: the machine, the options, the adapter's record, and the lane of the run
// the operations run in (see app/parallel_run.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/run_options.h"
#include "eeprom/eeprom_device.h"
#include "eeprom/part_pacing.h"
#include "files/mac_assign.h"
#include "pci/adapter_table.h"
#include "platform/platform.h"

namespace vornax {

struct RunState {
  int16_t result = 0;         // result of the last operation performed
  int16_t failure = 0;        // result of the last operation that failed; 0 if none (the exit code)
  int16_t failed_slot = -1;   // the slot it failed on; -1 if none
  int16_t adapter_index = 0;  // slot being worked on (0..7)
  uint16_t word_read = 0;     // the word read by the word operations
  uint16_t word_value = 0;    // the word "-WW" writes; "-CB" and "-SB" leave their new word here
  bool performed = false;     // whether any operation has been performed
  bool verify_differs = false;    // --verify: an adapter's words differ from the image
  bool verify_sum_wrong = false;  // --verify: an adapter's words do not sum to the checksum target
};

class ParallelRun;

struct RunContext {
  Platform& platform;
  const RunOptions& options;
  AdapterRecord& record;
  RunState& state;
  // The run's lanes, this adapter's lane among them, and its part's pacing.
  ParallelRun& parallel;
  size_t lane;
  PartPacing& pacing;
  // The address this adapter took in this run: a second address step
  // programs it again rather than taking (and logging) another.
  std::optional<AddressTake> address_taken{};
  // The words whose write failed in the operation under way, for the record.
  std::vector<uint16_t> failed_words{};

  AdapterRecord& adapter() { return record; }
  // The adapter number at the head of every per-adapter message.
  int adapter_number() const { return state.adapter_index + 1; }
  // The adapter's EEPROM; its waits are waits of the lane.
  EepromDevice eeprom() const {
    return EepromDevice{platform, record.eeprom_reg, record.eeprom_words, record.access_mode, pacing};
  }
};

}  // namespace vornax
