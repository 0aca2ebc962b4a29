// Where a machine file really is. A --machine path that is a symbolic link
// (or a chain of them) names the file it leads to: that file is read, saved in
// place (its own directory gets the temporary file and the journal) and
// locked, so runs through the link and through the real name exclude each
// other and the link stays a link.
#pragma once

#include <stdexcept>
#include <string>

namespace vornax::sim {

// A machine file path that cannot be followed; what() says why and what to do.
class MachinePathError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The path with every symbolic link at its end followed; the path itself when
// it is no link (or does not exist yet). Throws MachinePathError for a link
// that leads nowhere or goes round in a loop.
std::string real_machine_file(const std::string& path);

}  // namespace vornax::sim
