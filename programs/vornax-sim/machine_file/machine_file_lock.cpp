// The machine file's lock: flock on a companion file, waited for when taken.
#include "programs/vornax-sim/machine_file/machine_file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "programs/vornax-sim/machine_file/durable_write.h"
#include "programs/vornax-sim/machine_file/plain_machine_files.h"

namespace vornax::sim {
namespace {

// Takes an exclusive flock on the file beside a machine file and holds it for the object's
// lifetime. The constructor opens or creates that file, refuses anything that is not regular, and
// tries the lock without blocking; when another holder has it, a note is printed and a second
// attempt blocks. The destructor ends the hold by closing the descriptor. Both attempts go through
// this helper, which repeats a flock that a signal interrupted.
int lock_with_retry(int fd, int operation) {
  int result = 0;
  do {
    result = ::flock(fd, operation);
  } while (result != 0 && errno == EINTR);
  return result;
}

}  // namespace

MachineFileLock::MachineFileLock(const std::string& machine_file, const std::string& shown_name, std::FILE* notes) {
  const std::string name = lock_name(machine_file);
  // Never through a link: the lock is the real machine file's own.
  fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    const int error = errno;
    throw SaveError("cannot open the lock file " + name + ": " +
                        (error == ELOOP ? std::string("it is a symbolic link; remove it") : std::strerror(error)),
                    error);
  }
  struct stat st {};
  if (::fstat(fd_, &st) == 0 && !S_ISREG(st.st_mode)) {
    ::close(fd_);
    throw SaveError("cannot use the lock file " + name + ": it is " + file_kind_text(st.st_mode) + "; remove it",
                    EINVAL);
  }
  // LOCK_NB comes first so that a wait can be announced before it begins; a free lock returns here
  // without a note.
  if (lock_with_retry(fd_, LOCK_EX | LOCK_NB) == 0) return;
  if (errno == EWOULDBLOCK) {
    std::fprintf(notes, "vornax-sim: %s is in use by another run; waiting for it to finish\n", shown_name.c_str());
    std::fflush(notes);
    if (lock_with_retry(fd_, LOCK_EX) == 0) return;
  }
  // The destructor does not run when a constructor throws, so fd_ is closed by hand, and errno is
  // saved first because close may change it.
  const int error = errno;
  ::close(fd_);
  throw SaveError("cannot lock " + name + ": " + std::strerror(error), error);
}

MachineFileLock::~MachineFileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the lock
}

}  // namespace vornax::sim
