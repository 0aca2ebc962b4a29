// One run at a time on a machine file, as on one real PC: an exclusive flock
// on "<machine file>.lock" held for the whole run. A second run waits until
// the first has finished (telling so on stderr), then reads the machine as the
// first one left it. The lock file is never removed: removing it would let a
// third run lock a new file while the second still holds the old one.
#pragma once

#include <cstdio>
#include <string>

namespace vornax::sim {

class MachineFileLock {
 public:
  // Blocks until the lock of the real file `machine_file` is held. Notes a
  // wait on `notes` (stderr) first, naming the file as `shown_name`. Throws
  // SaveError when the lock file cannot be opened or locked.
  MachineFileLock(const std::string& machine_file, const std::string& shown_name, std::FILE* notes);
  ~MachineFileLock();
  MachineFileLock(const MachineFileLock&) = delete;
  MachineFileLock& operator=(const MachineFileLock&) = delete;

  static std::string lock_name(const std::string& machine_file) { return machine_file + ".lock"; }

 private:
  int fd_ = -1;
};

}  // namespace vornax::sim
