// The program's one fixed run sequence: banner, discovery, listing, command
// line, then the requested operations per selected adapter.
#pragma once

#include "platform/platform.h"

namespace vornax {

// Runs the utility on a machine; returns the result of the last operation
// (the process exit code is its low 8 bits). Arguments are upper-cased in
// place where the command line examines them.
int run_program(Platform& p, int argc, char** argv);

}  // namespace vornax
