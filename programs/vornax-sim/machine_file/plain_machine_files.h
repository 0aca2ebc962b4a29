// The machine file and the files vornax-sim keeps beside it (its journal and
// its lock) are plain files. Anything else found there is refused at once,
// before the lock is taken: a FIFO would hang the run while it holds the
// machine's lock, so every other run on that machine would wait behind it; a
// directory or a device holds no machine; the journal and the lock are never
// used through a link.
#pragma once

#include <string>

namespace vornax::sim {

// Throws MachinePathError, saying which file, what it is and what to do.
// `real_file` is the machine file with its links followed; `shown_name` is
// how the user named it.
void check_machine_files_are_plain(const std::string& real_file, const std::string& shown_name);

// What a file that is not a regular file is ("a FIFO (named pipe)", ...), from
// its st_mode.
std::string file_kind_text(unsigned mode);

}  // namespace vornax::sim
