// The Linux system calls the real-hardware backend makes, behind one interface,
// so that tests can record what would have been asked of the kernel instead of
// asking it. Failures come back as the negated errno value, as the kernel
// itself reports them.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vornax {

struct MapResult {
  void* address = nullptr;  // the mapping, or nullptr on failure
  int error = 0;            // errno value when address is nullptr
};

struct DirectoryList {
  bool ok = false;
  std::vector<std::string> names;  // entries other than "." and "..", in no particular order
  int error = 0;                   // errno value when not ok
};

struct FileText {
  bool ok = false;
  std::string text;  // the file's start (it is small: a /proc or /sys file)
  int error = 0;     // errno value when not ok
};

class LinuxSystem {
 public:
  virtual ~LinuxSystem() = default;

  // open(2): a file descriptor, or -errno.
  virtual int open(const char* path, int flags) = 0;
  // close(2): 0 or -errno.
  virtual int close(int fd) = 0;
  // mmap(2) of a shared mapping of fd at a page-aligned byte offset.
  virtual MapResult mmap(std::size_t length, int prot, int fd, uint64_t offset) = 0;
  // pread(2)/pwrite(2) of exactly `size` bytes at `offset`: the bytes moved, or -errno.
  virtual long pread(int fd, void* buffer, std::size_t size, uint64_t offset) = 0;
  virtual long pwrite(int fd, const void* buffer, std::size_t size, uint64_t offset) = 0;
  // One load or store of `width_bytes` (1, 2 or 4) at a mapped device register.
  virtual uint32_t mapped_read(const volatile uint8_t* at, unsigned width_bytes) = 0;
  virtual void mapped_write(volatile uint8_t* at, uint32_t value, unsigned width_bytes) = 0;
  // munmap(2): 0 or -errno.
  virtual int munmap(void* address, std::size_t length) = 0;
  // ioperm(2) for `count` ports from `first`: 0 or -errno.
  virtual int ioperm(unsigned long first, unsigned long count, int turn_on) = 0;
  // iopl(2): 0 or -errno.
  virtual int iopl(int level) = 0;
  // clock_gettime(CLOCK_MONOTONIC) in nanoseconds.
  virtual uint64_t monotonic_ns() = 0;
  // geteuid(2).
  virtual uid_t geteuid() = 0;
  // The whole of a small text file (procfs, sysfs, securityfs).
  virtual FileText read_small_file(const char* path) = 0;
  // The names in a directory (a sysfs directory).
  virtual DirectoryList list_directory(const char* path) = 0;
  // readlink(2): the link's target.
  virtual FileText read_link(const char* path) = 0;
  // Writes `text` to an existing file in one write(2) (a sysfs attribute): 0 or -errno.
  virtual int write_small_file(const char* path, const std::string& text) = 0;
  // write(2) of a whole text to standard error; async-signal-safe.
  virtual void write_stderr(const std::string& text) = 0;
  // mkdir(2) with `mode`: 0 or -errno (-EEXIST when it is there already).
  virtual int make_directory(const char* path, unsigned mode) = 0;
  // Puts `text` in place as the file `path` (mode 0600) all at once: written to
  // "<path>.tmp", never through a link, then renamed over it. 0 or -errno.
  virtual int replace_file(const char* path, const std::string& text) = 0;
  // unlink(2): 0 or -errno; async-signal-safe.
  virtual int remove_file(const char* path) = 0;
  // A note of what hardware the run reaches (a port range granted, a region
  // opened or mapped), for checking a run from outside; silent unless asked for.
  virtual void note_access(const std::string& what) { (void)what; }
  // uname(2)'s machine field, e.g. "x86_64".
  virtual std::string machine() = 0;
  // uname(2)'s node name: the host's name, as records name the station.
  virtual std::string node_name() = 0;
};

}  // namespace vornax
