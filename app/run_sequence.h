// The program's one fixed run sequence: banner, discovery, listing, command
// line, then the requested operations per selected adapter.
#pragma once

#include "files/board_record.h"
#include "files/work_dir.h"
#include "platform/platform.h"

namespace vornax {

// How the run works on the selected adapters; none of it changes what the
// utility prints, writes or ends with.
struct RunSettings {
  // The adapters' operations in parallel, each pausing at its waits while
  // the others go on, instead of one adapter after another.
  bool parallel = false;
  // Where the file names of the command line, the log and the dumps are
  // resolved: the current directory for the programs.
  WorkDir directory{};
  // Where each board's record goes once its work is done (--record); none:
  // nothing is recorded and the run reads no more than it always has.
  BoardRecorder* recorder = nullptr;
  // --verify: the image the selected adapters are checked against, read-only,
  // instead of the utility's operations (run_sequence.h's codes 13 and 14).
  std::string verify_image{};
};

// A mistake in the programs' own options that only the utility's command line
// shows (--verify with an operation): EX_USAGE, as the programs' own.
inline constexpr int kExitOwnOptionMistake = 64;

// Runs the utility on a machine; returns 0 when every operation succeeded,
// else the result of the last one that failed, counting an adapter named with
// "-NIC=" that could not be worked on as failing with 2 in its place, and 2
// when operations were asked for and no adapter could be worked on (the
// process exit code is its low 8 bits). With --verify: 14 when any adapter's
// sum is wrong, else 13 when any differs from the image, else as above; 64
// when the utility's command line asks for an operation too. Arguments are
// upper-cased in place where the command line examines them.
int run_program(Platform& p, int argc, char** argv, const RunSettings& settings = {});

}  // namespace vornax
