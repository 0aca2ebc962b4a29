// ProgramExit: ends the run at once with an exit code (help pages, the
// exit-code list, command-line errors). Caught by the run sequence.
#pragma once

namespace vornax {

struct ProgramExit {
  int code;
};

}  // namespace vornax
