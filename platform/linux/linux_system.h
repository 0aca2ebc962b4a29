// The Linux system calls the real-hardware backend makes, behind one interface,
// so that tests can record what would have been asked of the kernel instead of
// asking it. Failures come back as the negated errno value, as the kernel
// itself reports them.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace vornax {

struct MapResult {
  void* address = nullptr;  // the mapping, or nullptr on failure
  int error = 0;            // errno value when address is nullptr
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
  // uname(2)'s machine field, e.g. "x86_64".
  virtual std::string machine() = 0;
};

}  // namespace vornax
