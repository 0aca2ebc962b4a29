// Taking the pool's record lock, retrying with a growing pause up to a limit.
#include "files/pool_lock.h"

#include <fcntl.h>
#include <sys/stat.h>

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

const char* kind_of(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISDIR(mode)) return "a directory";
  return "no plain file";
}

// Opens the lock file, creating it when missing, never through a link and
// never waiting (O_NONBLOCK: a FIFO there opens at once, to be refused).
// Empty `refusal` and a valid descriptor, or why not.
UniqueFd open_lock_file(const std::string& lock_path, std::string& refusal, int& error) {
  UniqueFd fd(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                     kLockFileMode));
  if (!fd.valid()) {
    error = errno;
    struct stat st {};
    if (::lstat(lock_path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
      refusal = S_ISLNK(st.st_mode) ? "a symbolic link" : kind_of(st.st_mode);
    return fd;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    error = errno;
    fd.reset();
  } else if (!S_ISREG(st.st_mode)) {
    refusal = kind_of(st.st_mode);
    fd.reset();
  }
  return fd;
}

}  // namespace

std::string wait_text(std::chrono::milliseconds limit) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", static_cast<double>(limit.count()) / 1000.0);
  return text;
}

PoolLock::PoolLock(const WorkDir& dir, const std::string& lock_path, const PoolLockWait& wait)
    : in_process_(in_process_mutex()) {
  fd_ = open_lock_file(dir.at(lock_path), refusal_, error_);
  if (!fd_.valid()) return;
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
      wait.notes->note("vornax: " + lock_path + " is held by another station taking an address; waiting up to " +
                       wait_text(wait.limit) + "\n");
      noted = true;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, kLongestPause);
  }
  if (error_ != 0 || timed_out_) fd_.reset();
}

}  // namespace vornax
