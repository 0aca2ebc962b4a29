// Write to a temporary file, fsync, rename over the old file, fsync the directory.
#include "platform/sim/durable_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vornax::sim {
namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path, int error) {
  throw SaveError(what + " " + path + ": " + std::strerror(error), error);
}

std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

void write_all(int fd, const std::string& text, const std::string& path) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      fail("cannot write", path, error);
    }
    done += static_cast<size_t>(n);
  }
}

}  // namespace

std::string temporary_name(const std::string& path) { return path + ".tmp"; }

void write_file_durably(const std::string& path, const std::string& text) {
  const std::string temp = temporary_name(path);
  // A temporary file a killed save left behind is ours to replace (the lock
  // says so); a link of that name is removed, never written through. The new
  // one is created exclusively: if anything takes the name in between, the
  // save fails instead of writing into it.
  if (::unlink(temp.c_str()) != 0 && errno != ENOENT) fail("cannot remove the old temporary file", temp, errno);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) fail("cannot create", temp, errno);
  write_all(fd, text, temp);
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    fail("cannot flush", temp, error);
  }
  if (::close(fd) != 0) fail("cannot close", temp, errno);
  if (std::rename(temp.c_str(), path.c_str()) != 0) fail("cannot rename " + temp + " to", path, errno);
  // The rename itself is durable only once the directory is on the disk.
  const std::string directory = directory_of(path);
  const int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) fail("cannot open the directory", directory, errno);
  const int synced = ::fsync(dir);
  const int error = errno;
  ::close(dir);
  if (synced != 0 && error != EINVAL) fail("cannot flush the directory", directory, error);
}

}  // namespace vornax::sim
