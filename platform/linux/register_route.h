// How a run reaches one adapter's EEPROM control register, kept so that the
// register's lines can be put at rest on every way out: one access of the
// register's width through what the run had opened for it (a resource file, a
// mapping, a granted port). A route allocates nothing and throws nothing, so
// a signal handler may use it.
#pragma once

#include <cstdint>

#include "platform/linux/linux_system.h"
#include "platform/platform.h"

namespace vornax {

class RegisterRoute {
 public:
  virtual ~RegisterRoute() = default;
  // False when the register could not be read (nothing is then written).
  virtual bool read(uint32_t& value) = 0;
  virtual void write(uint32_t value) = 0;
};

// Clock low, then chip select and data-in low, each by a read-modify-write
// that keeps the register's other bits: the part sees an ordinary end of a
// command (data-in moves only while the clock is low) and is deselected, so
// the next reader of the EEPROM (a driver's probe) starts from the idle state.
void put_lines_at_rest(RegisterRoute& route);

// An I/O register through its region's resource file: pread/pwrite of the
// register's width at its offset in the region.
class ResourceFileRoute final : public RegisterRoute {
 public:
  ResourceFileRoute(LinuxSystem& sys, int fd, uint64_t offset, unsigned width_bytes)
      : sys_(sys), fd_(fd), offset_(offset), width_(width_bytes) {}
  bool read(uint32_t& value) override;
  void write(uint32_t value) override;

 private:
  LinuxSystem& sys_;
  int fd_;
  uint64_t offset_;
  unsigned width_;
};

// A memory register through a mapping made beforehand (of a resource file or of /dev/mem).
class MappedRoute final : public RegisterRoute {
 public:
  MappedRoute(LinuxSystem& sys, volatile uint8_t* at, unsigned width_bytes) : sys_(sys), at_(at), width_(width_bytes) {}
  bool read(uint32_t& value) override {
    value = sys_.mapped_read(at_, width_);
    return true;
  }
  void write(uint32_t value) override { sys_.mapped_write(at_, value, width_); }

 private:
  LinuxSystem& sys_;
  volatile uint8_t* at_;
  unsigned width_;
};

// An I/O register through port instructions; the port must be granted
// beforehand (LinuxPorts::prepare), so no access asks the kernel again.
class PortRoute final : public RegisterRoute {
 public:
  PortRoute(PortIo& ports, uint16_t port, unsigned width_bytes) : ports_(ports), port_(port), width_(width_bytes) {}
  bool read(uint32_t& value) override;
  void write(uint32_t value) override;

 private:
  PortIo& ports_;
  uint16_t port_;
  unsigned width_;
};

// A memory register through physical memory whose page is mapped beforehand
// (DevMemMemory::map_register), so no access asks the kernel again.
class MemoryRoute final : public RegisterRoute {
 public:
  MemoryRoute(PhysicalMemory& memory, uint32_t address, unsigned width_bytes)
      : memory_(memory), address_(address), width_(width_bytes) {}
  bool read(uint32_t& value) override;
  void write(uint32_t value) override;

 private:
  PhysicalMemory& memory_;
  uint32_t address_;
  unsigned width_;
};

}  // namespace vornax
