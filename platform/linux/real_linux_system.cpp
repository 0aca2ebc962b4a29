// The real system calls behind LinuxSystem. Nothing here touches a port or
// physical memory by itself: ioperm/iopl only change what the process may do,
// and the mappings are used by DevMemMemory.
#include "platform/linux/real_linux_system.h"

#include <fcntl.h>
#include <sys/io.h>
#include <sys/mman.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace vornax {
namespace {

// procfs and sysfs files we read are a few kilobytes at most.
constexpr std::size_t kSmallFileLimit = 1 << 20;

int result_or_errno(int rc) { return rc < 0 ? -errno : rc; }

}  // namespace

int RealLinuxSystem::open(const char* path, int flags) { return result_or_errno(::open(path, flags | O_CLOEXEC)); }

int RealLinuxSystem::close(int fd) { return result_or_errno(::close(fd)); }

MapResult RealLinuxSystem::mmap(std::size_t length, int prot, int fd, uint64_t offset) {
  void* address = ::mmap(nullptr, length, prot, MAP_SHARED, fd, static_cast<off_t>(offset));
  if (address == MAP_FAILED) return {nullptr, errno};
  return {address, 0};
}

int RealLinuxSystem::munmap(void* address, std::size_t length) { return result_or_errno(::munmap(address, length)); }

int RealLinuxSystem::ioperm(unsigned long first, unsigned long count, int turn_on) {
  return result_or_errno(::ioperm(first, count, turn_on));
}

int RealLinuxSystem::iopl(int level) { return result_or_errno(::iopl(level)); }

uint64_t RealLinuxSystem::monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(now.tv_nsec);
}

uid_t RealLinuxSystem::geteuid() { return ::geteuid(); }

FileText RealLinuxSystem::read_small_file(const char* path) {
  FileText file;
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    file.error = errno;
    return file;
  }
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      file.error = errno;
      ::close(fd);
      return file;
    }
    if (got == 0 || file.text.size() >= kSmallFileLimit) break;
    file.text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  file.ok = true;
  return file;
}

std::string RealLinuxSystem::machine() {
  utsname names{};
  if (::uname(&names) != 0) return "unknown";
  return names.machine;
}

}  // namespace vornax
