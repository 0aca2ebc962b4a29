// The program's one fixed run sequence: banner, discovery, listing, command
// line, then the requested operations per selected adapter.
#pragma once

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
};

// Runs the utility on a machine; returns 0 when every operation succeeded,
// else the result of the last one that failed, counting an adapter named with
// "-NIC=" that could not be worked on as failing with 2 in its place, and 2
// when operations were asked for and no adapter could be worked on (the
// process exit code is its low 8 bits). Arguments are upper-cased in place
// where the command line examines them.
int run_program(Platform& p, int argc, char** argv, const RunSettings& settings = {});

}  // namespace vornax
