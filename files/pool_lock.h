// The address pool's lock: one station at a time takes an address from a log.
//
// Stations of a production line (one process each, on one PC or several,
// the pool on a local disk or a network share) take the lock for the whole
// read-decide-write-rename step of taking an address, so no two of them read
// the same log and no log update is lost.
//
// It is a classic POSIX record lock (fcntl F_SETLK, a write lock on the whole
// file) on "<log>.lock" beside the log, chosen deliberately over flock and
// over open-file-description locks:
// - record locks are what network file systems carry to the server (the NFSv3
//   lock manager, NFSv4 LOCK, SMB byte-range locks), so stations on different
//   machines exclude each other; flock is local-only on many clients, and OFD
//   locks are Linux's own and younger, so a mixed share may not honour them;
// - the kernel drops them however the process ends, so a killed station frees
//   the pool at once (on NFS, once the server's lease for that client lapses).
// Their two traps are handled here: such a lock belongs to the process, and
// closing ANY descriptor of the lock file drops it (only this class opens the
// lock file), and threads of one process do not exclude each other (a
// process-wide mutex is held together with the record lock).
//
// The log itself cannot carry the lock: it is replaced by a rename. The lock
// file is never removed: removing it would let a third station lock a new
// file while the second still holds the old one. It is never opened through a
// symbolic link (created through one planted there, as root, it would create
// or lock any file the link names), and only a plain file is taken as it: a
// link, FIFO, device or directory in its place is refused.
#pragma once

#include <chrono>
#include <mutex>
#include <string>

#include "files/unique_fd.h"
#include "files/work_dir.h"
#include "platform/platform.h"

namespace vornax {

// A step under the lock takes milliseconds (tens on a share); a station that
// holds the lock this long is stuck, and the waiting station gives up.
inline constexpr std::chrono::milliseconds kPoolLockWaitLimit{30'000};

struct PoolLockWait {
  std::chrono::milliseconds limit = kPoolLockWaitLimit;
  Console* notes = nullptr;  // told once when the lock is busy; none: nobody is told
};

// "30 s", "0.2 s": a wait limit as the messages show it.
std::string wait_text(std::chrono::milliseconds limit);

class PoolLock {
 public:
  // Takes the lock on lock_path in `dir` (created when missing), retrying
  // while another station holds it, up to wait.limit.
  PoolLock(const WorkDir& dir, const std::string& lock_path, const PoolLockWait& wait);
  PoolLock(const PoolLock&) = delete;
  PoolLock& operator=(const PoolLock&) = delete;

  static std::string lock_name(const std::string& log_path) { return log_path + ".lock"; }

  bool held() const { return fd_.valid(); }
  bool timed_out() const { return timed_out_; }  // another station held it the whole time
  int error() const { return error_; }           // errno when it could not be taken otherwise
  // What lies in the lock file's place when it is no plain file ("a symbolic link"); else empty.
  const std::string& refusal() const { return refusal_; }

 private:
  std::unique_lock<std::mutex> in_process_;
  UniqueFd fd_;  // closed (the lock released) before the mutex
  bool timed_out_ = false;
  int error_ = 0;
  std::string refusal_;
};

}  // namespace vornax
