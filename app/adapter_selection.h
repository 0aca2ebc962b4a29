// Which of the selected slots the run works on, and why any other is not:
// a slot "-NIC=" names may hold no adapter, and a slot's adapter may be of
// another device ID than the one the run works on ("-DEVICE=").
//
// A run that was asked for an operation and works on no adapter ends with 2
// ("Invalid adapter selected"), with a note on standard error for each
// selected slot and why. When other adapters are worked on, a slot named with
// "-NIC=" that is skipped is noted too and counts as a failure in its slot's
// place (the technician asked for that adapter, and it was not done); slots
// that only "-ALL" selected, of another device ID, are passed over quietly.
#pragma once

#include <cstdint>
#include <vector>

#include "app/run_options.h"
#include "pci/adapter_table.h"
#include "platform/platform.h"

namespace vornax {

enum class SkipReason {
  kNoAdapter,    // the slot holds no adapter
  kOtherDevice,  // its device ID is not the one the run works on
};

struct SkippedSlot {
  int slot;
  SkipReason reason;
  uint16_t device_id;  // the adapter's, for kOtherDevice
  bool named;          // named with "-NIC="
};

struct Selection {
  std::vector<int> worked;           // ascending
  std::vector<SkippedSlot> skipped;  // ascending
};

// Makes each selected slot current in turn, as the run sequence does.
Selection select_slots(const RunOptions& options, AdapterTable& table);

// Whether the command line asked for any operation on the adapters.
bool operation_requested(const RunOptions& options);

// The notes for a run that asked for an operation (see above). Returns the
// highest named slot that is skipped, or -1: a failure there decides the exit
// code when it comes after the last adapter that failed.
int note_skipped_slots(Platform& p, const Selection& selection, const RunOptions& options,
                       uint8_t adapter_count);

}  // namespace vornax
