// LinuxSystem as the running kernel provides it.
#pragma once

#include "platform/linux/linux_system.h"

namespace vornax {

class RealLinuxSystem final : public LinuxSystem {
 public:
  int open(const char* path, int flags) override;
  int close(int fd) override;
  MapResult mmap(std::size_t length, int prot, int fd, uint64_t offset) override;
  int munmap(void* address, std::size_t length) override;
  int ioperm(unsigned long first, unsigned long count, int turn_on) override;
  int iopl(int level) override;
  uint64_t monotonic_ns() override;
  uid_t geteuid() override;
  FileText read_small_file(const char* path) override;
  std::string machine() override;
};

}  // namespace vornax
