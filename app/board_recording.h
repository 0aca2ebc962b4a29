// Filling a board's record (files/board_record.h) as the run works on the
// adapter: who it is and what it held before, each operation as it ends, and
// what it holds afterwards, read back from the part.
#pragma once

#include "app/run_context.h"
#include "common/task.h"
#include "files/board_record.h"

namespace vornax {

// The adapter as the listing found it.
BoardRecord board_record_start(RunContext& run);

// The operation just performed: its result, and the words whose write failed
// (taken out of the run, which gathers them afresh for the next).
void record_operation(RunContext& run, BoardRecord& board, const char* name);

// Reads every word of the part back for the address and checksum it holds
// now and whether its words sum right; notes where the address and the image
// came from and the adapter's result.
Task<> board_record_finish(RunContext& run, BoardRecord& board, int adapter_result);

}  // namespace vornax
