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

int write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;  // no progress: give up rather than spin
    data.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

int write_and_close(int fd, std::string_view data, bool flush_to_disk) {
  int error = write_all(fd, data);
  if (error == 0 && flush_to_disk && fsync(fd) != 0 && errno != EINVAL) error = errno;
  if (close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  return error;
}

int flush_directory(const std::string& directory) {
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = fsync(fd) != 0 && errno != EINVAL ? errno : 0;
  close(fd);
  return error;
}

std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string base_name_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace vornax
