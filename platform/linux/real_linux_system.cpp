// The real system calls behind LinuxSystem. Nothing here touches a port or
// physical memory by itself: ioperm/iopl only change what the process may do,
// and the mappings are used by DevMemMemory.
#include "platform/linux/real_linux_system.h"

#include <fcntl.h>
#include <sys/io.h>
#include <sys/mman.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace vornax {
namespace {

// procfs and sysfs files we read are a few kilobytes at most.
constexpr std::size_t kSmallFileLimit = 1 << 20;

// Folds the C library's -1 and errno into one number: a call that fails with errno 13 gives -13,
// and a result of 0 or more passes through. errno has to be read here, before another call can
// overwrite it.
int result_or_errno(int rc) { return rc < 0 ? -errno : rc; }

}  // namespace

// Only the variable's presence counts, so an empty value turns the notes on too; it is looked up
// once, at construction.
RealLinuxSystem::RealLinuxSystem() : note_accesses_(std::getenv(kDebugAccessVariable) != nullptr) {}

// No mode is passed on, so flags must not contain O_CREAT. O_CLOEXEC keeps the descriptor out of
// programs the process may execute.
int RealLinuxSystem::open(const char* path, int flags) { return result_or_errno(::open(path, flags | O_CLOEXEC)); }

int RealLinuxSystem::close(int fd) { return result_or_errno(::close(fd)); }

// MAP_SHARED makes stores reach the mapped object instead of a private copy. The kernel demands a
// page-aligned offset. MAP_FAILED is not null, so it is turned into a null address with a positive
// errno.
MapResult RealLinuxSystem::mmap(std::size_t length, int prot, int fd, uint64_t offset) {
  void* address = ::mmap(nullptr, length, prot, MAP_SHARED, fd, static_cast<off_t>(offset));
  if (address == MAP_FAILED) return {nullptr, errno};
  return {address, 0};
}

// Retries when a signal interrupts the call. A short count is returned as it is, so the caller
// must compare it with size.
long RealLinuxSystem::pread(int fd, void* buffer, std::size_t size, uint64_t offset) {
  ssize_t got;
  do {
    got = ::pread(fd, buffer, size, static_cast<off_t>(offset));
  } while (got < 0 && errno == EINTR);
  return got < 0 ? -errno : static_cast<long>(got);
}

long RealLinuxSystem::pwrite(int fd, const void* buffer, std::size_t size, uint64_t offset) {
  ssize_t put;
  do {
    put = ::pwrite(fd, buffer, size, static_cast<off_t>(offset));
  } while (put < 0 && errno == EINTR);
  return put < 0 ? -errno : static_cast<long>(put);
}

// Device registers may sit at any byte address; these types let the compiler
// make one unaligned load or store of the full width (x86 allows it).
typedef uint16_t unaligned_u16 __attribute__((aligned(1)));
typedef uint32_t unaligned_u32 __attribute__((aligned(1)));

// Makes one access of the asked width, since splitting it would reach a device register several
// times. A width other than 4 or 2 reads one byte, and narrow results are zero-extended.
uint32_t RealLinuxSystem::mapped_read(const volatile uint8_t* at, unsigned width_bytes) {
  if (width_bytes == 4) return *reinterpret_cast<const volatile unaligned_u32*>(at);
  if (width_bytes == 2) return *reinterpret_cast<const volatile unaligned_u16*>(at);
  return *at;
}

void RealLinuxSystem::mapped_write(volatile uint8_t* at, uint32_t value, unsigned width_bytes) {
  if (width_bytes == 4)
    *reinterpret_cast<volatile unaligned_u32*>(at) = value;
  else if (width_bytes == 2)
    *reinterpret_cast<volatile unaligned_u16*>(at) = static_cast<uint16_t>(value);
  else
    *at = static_cast<uint8_t>(value);
}

int RealLinuxSystem::munmap(void* address, std::size_t length) { return result_or_errno(::munmap(address, length)); }

int RealLinuxSystem::ioperm(unsigned long first, unsigned long count, int turn_on) {
  return result_or_errno(::ioperm(first, count, turn_on));
}

int RealLinuxSystem::iopl(int level) { return result_or_errno(::iopl(level)); }

uint64_t RealLinuxSystem::monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // The cast comes before the multiplication, so the product is computed in 64 bits: 2 s and 5 ns
  // give 2000000005.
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
      // Saved before close, which may change errno. Text read so far stays in the result, but ok
      // remains unset.
      file.error = errno;
      ::close(fd);
      return file;
    }
    // The limit is tested before appending: 256 full buffers reach 1 << 20 bytes, the next read is
    // dropped, and the text so far is returned with ok set.
    if (got == 0 || file.text.size() >= kSmallFileLimit) break;
    file.text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  file.ok = true;
  return file;
}

DirectoryList RealLinuxSystem::list_directory(const char* path) {
  DirectoryList list;
  DIR* dir = ::opendir(path);
  if (dir == nullptr) {
    list.error = errno;
    return list;
  }
  while (const dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") list.names.push_back(name);
  }
  ::closedir(dir);
  list.ok = true;
  return list;
}

FileText RealLinuxSystem::read_link(const char* path) {
  FileText link;
  char target[4096];
  // readlink adds no terminator, so the text is built from the returned length; a target longer
  // than 4095 bytes is cut there.
  ssize_t length = ::readlink(path, target, sizeof target - 1);
  if (length < 0) {
    link.error = errno;
    return link;
  }
  link.ok = true;
  link.text.assign(target, static_cast<std::size_t>(length));
  return link;
}

// Neither creates nor truncates, so the file must exist. The text is handed over in a single write
// because a sysfs attribute takes each write as a value of its own.
int RealLinuxSystem::write_small_file(const char* path, const std::string& text) {
  int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return -errno;
  ssize_t put;
  do {
    put = ::write(fd, text.data(), text.size());
  } while (put < 0 && errno == EINTR);
  int error = put < 0 ? errno : 0;
  ::close(fd);
  return -error;
}

void RealLinuxSystem::write_stderr(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t put = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    done += static_cast<std::size_t>(put);
  }
}

int RealLinuxSystem::make_directory(const char* path, unsigned mode) {
  return result_or_errno(::mkdir(path, static_cast<mode_t>(mode)));
}

// Writes a sibling file and renames it over the path, so a reader finds either the old text or the
// new one. The sibling shares the directory because rename cannot cross file systems. O_NOFOLLOW
// makes the open fail if the temporary name is a symbolic link.
int RealLinuxSystem::replace_file(const char* path, const std::string& text) {
  const std::string temporary = std::string(path) + ".tmp";
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -errno;
  std::size_t done = 0;
  int error = 0;
  while (done < text.size() && error == 0) {
    ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    // A write that returns 0 sets no errno; EIO stands in for it so that the loop ends with an
    // error.
    if (put <= 0) error = put < 0 ? errno : EIO;
    else done += static_cast<std::size_t>(put);
  }
  // close can report a write error that came late, so it also prevents the rename; an earlier
  // error is kept in preference.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path) != 0) error = errno;
  if (error != 0) ::unlink(temporary.c_str());
  return -error;
}

int RealLinuxSystem::remove_file(const char* path) { return result_or_errno(::unlink(path)); }

void RealLinuxSystem::note_access(const std::string& what) {
  if (note_accesses_) write_stderr("vornax: access: " + what + "\n");
}

std::string RealLinuxSystem::machine() {
  utsname names{};
  if (::uname(&names) != 0) return "unknown";
  return names.machine;
}

std::string RealLinuxSystem::node_name() {
  utsname names{};
  if (::uname(&names) != 0) return "unknown";
  return names.nodename;
}

}  // namespace vornax
