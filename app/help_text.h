// The help pages, the override help and the exit-code list, with the routines
// that show them and end the run.
#pragma once

#include "platform/platform.h"

namespace vornax {

// Pages 1 and 2 end with the "-- More --" prompt; pages 2 and 3 begin with a
// carriage return so that their first line overwrites the prompt.
extern const char* const kHelpPage1;
extern const char* const kHelpPage2;
extern const char* const kHelpPage3;
extern const char* const kOverrideHelp;   // printed by "-?!"; no line feed after it
extern const char* const kExitCodeList;
extern const char* const kEmptyCommandLineHint;

// Page 1, a key, page 2, a key, page 3; then ends the run with exit code 3
// (throws ProgramExit).
[[noreturn]] void show_help_pages(Console& console);

// The exit-code list; then ends the run with exit code 0 (throws ProgramExit).
[[noreturn]] void show_exit_codes(Console& console);

}  // namespace vornax
