// Looking at the machine file, its journal and its lock before anything is opened.
#include "programs/vornax-sim/machine_file/plain_machine_files.h"

#include <sys/stat.h>

#include <cerrno>

#include "programs/vornax-sim/machine_file/machine_file_lock.h"
#include "programs/vornax-sim/machine_file/machine_file_path.h"
#include "programs/vornax-sim/machine_file/machine_journal.h"

namespace vornax::sim {
namespace {

// What a companion file holds, for the message.
void check_companion(const std::string& path, const std::string& holds, const std::string& shown_name) {
  struct stat st {};
  // lstat looks at the name itself, so a link is refused here even when it leads to a regular
  // file.
  if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return;  // absent (made when needed), or plain
  throw MachinePathError(path + " is " + file_kind_text(st.st_mode) + ", not a regular file: vornax-sim keeps " +
                         holds + " of " + shown_name + " there; remove it");
}

}  // namespace

// Each test compares the whole type field of the mode, so at most one matches and their order is
// free. The link answer can come only from an lstat mode, since stat reports what a link leads to.
std::string file_kind_text(unsigned mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

void check_machine_files_are_plain(const std::string& real_file, const std::string& shown_name) {
  struct stat st {};
  // stat follows links, and a failure passes, because a machine file not yet made is a valid name
  // for a new one.
  if (::stat(real_file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    // With a link m.json to /srv/real.json, the message starts "m.json leads to /srv/real.json,
    // which is ...".
    const std::string what = real_file == shown_name ? shown_name : shown_name + " leads to " + real_file + ", which";
    throw MachinePathError(what + " is " + file_kind_text(st.st_mode) +
                           ", not a machine file; give the name of a machine file, or a name not taken yet for a "
                           "new one");
  }
  // Both names derive from the real file, so runs that reach one machine through different links
  // meet at the same journal and lock.
  check_companion(journal_name(real_file), "the journal of programming cycles", shown_name);
  check_companion(MachineFileLock::lock_name(real_file), "the lock", shown_name);
}

}  // namespace vornax::sim
