// Taking the pool's record lock, retrying with a growing pause up to a limit.
#include "files/pool_lock.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <thread>

namespace vornax {
namespace {

constexpr mode_t kLockFileMode = 0666;  // narrowed by the process's umask
constexpr std::chrono::milliseconds kFirstPause{1};
constexpr std::chrono::milliseconds kLongestPause{50};

std::mutex& in_process_mutex() {
  static std::mutex mutex;
  return mutex;
}

// A write lock on the whole file, without waiting.
bool try_lock(int fd) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  whole.l_start = 0;
  whole.l_len = 0;  // to the end, however long the file grows
  return ::fcntl(fd, F_SETLK, &whole) == 0;
}

bool held_by_another(int error) { return error == EACCES || error == EAGAIN; }

}  // namespace

std::string wait_text(std::chrono::milliseconds limit) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", static_cast<double>(limit.count()) / 1000.0);
  return text;
}

PoolLock::PoolLock(const std::string& lock_path, const PoolLockWait& wait)
    : in_process_(in_process_mutex()) {
  fd_ = UniqueFd(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kLockFileMode));
  if (!fd_.valid()) {
    error_ = errno;
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + wait.limit;
  auto pause = kFirstPause;
  bool noted = false;
  while (!try_lock(fd_.get())) {
    const int error = errno;
    if (error == EINTR) continue;
    if (!held_by_another(error)) {
      error_ = error;  // e.g. ENOLCK: a share without a lock manager
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      timed_out_ = true;
      break;
    }
    if (!noted && wait.notes != nullptr) {
      std::fprintf(wait.notes, "%s: %s is held by another station taking an address; waiting up to %s\n",
                   program_invocation_short_name, lock_path.c_str(), wait_text(wait.limit).c_str());
      std::fflush(wait.notes);
      noted = true;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, kLongestPause);
  }
  if (error_ != 0 || timed_out_) fd_.reset();
}

}  // namespace vornax
