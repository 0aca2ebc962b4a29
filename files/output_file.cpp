// Exclusive creation and checked writing of output files.
#include "files/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vornax {
namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the process's umask

}  // namespace

NewFile create_new_file(const std::string& path) {
  NewFile file;
  do {
    file.fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
  } while (file.fd < 0 && errno == EINTR);
  if (file.fd < 0) file.error = errno;
  return file;
}

int write_and_close(int fd, std::string_view data, bool flush_to_disk) {
  int error = 0;
  while (!data.empty()) {
    const ssize_t n = write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    if (n == 0) {  // no progress: give up rather than spin
      error = EIO;
      break;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  // A file system that cannot sync (EINVAL) has nothing more to flush.
  if (error == 0 && flush_to_disk && fsync(fd) != 0 && errno != EINVAL) error = errno;
  if (close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  return error;
}

}  // namespace vornax
