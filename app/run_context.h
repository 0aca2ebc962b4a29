// The run state and what every per-adapter operation of the run sequence works
// on: the machine, the options, the adapter table with its current adapter.
#pragma once

#include <cstdint>

#include "app/run_options.h"
#include "pci/adapter_table.h"
#include "platform/platform.h"

namespace vornax {

struct RunState {
  int16_t result = 0;         // result of the last operation performed
  int16_t failure = 0;        // result of the last operation that failed; 0 if none (the exit code)
  int16_t adapter_index = 0;  // slot being worked on (0..7)
  uint16_t word_read = 0;     // the word read by the word operations
};

struct RunContext {
  Platform& platform;
  RunOptions& options;
  AdapterTable& table;
  RunState& state;

  AdapterRecord& adapter() { return table.current_adapter(); }
  // The adapter number at the head of every per-adapter message.
  int adapter_number() const { return state.adapter_index + 1; }
};

}  // namespace vornax
