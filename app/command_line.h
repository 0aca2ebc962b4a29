// The command line: the override pre-scan of the first argument and the parser
// that turns the arguments into RunOptions.
#pragma once

#include <cstdint>

#include "app/run_options.h"
#include "platform/platform.h"

namespace vornax {

// The line of every refused option or operand (exit code 3).
inline constexpr const char* kBadParameterLine = "ERROR: Bad Parameter!\n";

// The override ID of the first argument ("-OVERRIDE=" in any letter case, then
// a hexadecimal ID dword), read before discovery, which accepts an adapter
// with that ID. 0 when the first argument carries none. Nothing is modified.
uint32_t prescan_override_id(int argc, char** argv);

// Parses argv[1..argc-1] from left to right into `options`, upper-casing each
// examined argument in place (operands are consumed unexamined). `options`
// must already hold override_id. Returns 0; the hint on an empty command line,
// the help pages, the exit-code list and every command-line error print their
// text and end the run by throwing ProgramExit with the exit code.
int parse_options(Console& console, int argc, char** argv, RunOptions& options,
                  uint8_t adapter_count);

inline int parse_options(Platform& p, int argc, char** argv, RunOptions& options,
                         uint8_t adapter_count) {
  return parse_options(p.console, argc, argv, options, adapter_count);
}

}  // namespace vornax
