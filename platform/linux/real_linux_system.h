// LinuxSystem as the running kernel provides it.
#pragma once

#include "platform/linux/linux_system.h"

namespace vornax {

// Set VORNAX_DEBUG_ACCESS to any value to see the access notes on standard error.
inline constexpr const char* kDebugAccessVariable = "VORNAX_DEBUG_ACCESS";

// The int and long calls report failure as a negative errno, while MapResult, FileText and
// DirectoryList carry a positive one, so a caller must negate the former before looking up its
// text. The object remembers no descriptor or mapping that it hands out: whoever called open or
// mmap has to pair it with close or munmap. The calls that take a path and also read or write the
// file close their own descriptor before returning.
class RealLinuxSystem final : public LinuxSystem {
 public:
  RealLinuxSystem();
  int open(const char* path, int flags) override;
  int close(int fd) override;
  MapResult mmap(std::size_t length, int prot, int fd, uint64_t offset) override;
  long pread(int fd, void* buffer, std::size_t size, uint64_t offset) override;
  long pwrite(int fd, const void* buffer, std::size_t size, uint64_t offset) override;
  uint32_t mapped_read(const volatile uint8_t* at, unsigned width_bytes) override;
  void mapped_write(volatile uint8_t* at, uint32_t value, unsigned width_bytes) override;
  int munmap(void* address, std::size_t length) override;
  int ioperm(unsigned long first, unsigned long count, int turn_on) override;
  int iopl(int level) override;
  uint64_t monotonic_ns() override;
  uid_t geteuid() override;
  FileText read_small_file(const char* path) override;
  DirectoryList list_directory(const char* path) override;
  FileText read_link(const char* path) override;
  int write_small_file(const char* path, const std::string& text) override;
  void write_stderr(const std::string& text) override;
  int make_directory(const char* path, unsigned mode) override;
  int replace_file(const char* path, const std::string& text) override;
  int remove_file(const char* path) override;
  void note_access(const std::string& what) override;
  std::string machine() override;
  std::string node_name() override;

 private:
  // Set by the constructor and not changed afterwards; note_access prints nothing while it is
  // false.
  bool note_accesses_ = false;
};

}  // namespace vornax
