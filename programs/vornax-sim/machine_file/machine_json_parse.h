// Parsing a machine file's text into JSON with its shape kept in bounds: no
// nesting deeper than a machine file needs (a file of nothing but brackets
// would otherwise take the stack), and no key given twice in one object (the
// library would keep the last silently and the next save would drop the
// other for good).
#pragma once

#include <string>

#include "programs/vornax-sim/machine_file/machine_file_fields.h"

namespace vornax::sim {

// Arrays and objects inside each other: the file itself, adapters, an
// adapter, its eeprom, its words make five; the rest is room for files
// written by hand.
inline constexpr int kMaxJsonNesting = 8;

// Throws MachineFileError: for text that is not JSON with an empty path, for
// nesting or a repeated key with the path of the value or key concerned.
Json parse_machine_json(const std::string& text);

}  // namespace vornax::sim
