// The record of the drivers a run has unbound, kept in /run (a tmpfs that the
// next boot clears) for the ways out that no signal handler sees: SIGKILL, the
// OOM killer. It is written before the first unbinding, brought up to date as
// the run learns more (the command register as found, where the EEPROM
// control register is and how the run reaches it) before that is used, and
// removed once the run has bound everything again. A later run that finds the
// record of a process that no longer runs binds the drivers again
// (unbind_recovery.h).
//
//   vornax-unbind-record 1
//   process <pid> <start time: clock ticks after boot, field 22 of /proc/<pid>/stat>
//   function <DDDD:BB:DD.F> <driver> <command register or -> <route or -> <register address or -> <width or ->
//
// The route is kernel-io or kernel-memory (the region's resource file), or
// direct-io or direct-memory (I/O ports, /dev/mem).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/linux_system.h"
#include "platform/linux/sysfs_pci.h"

namespace vornax {

inline constexpr const char* kUnbindRecordDirectory = "/run/vornax";
inline constexpr const char* kUnbindRecordPrefix = "unbound-";
inline constexpr const char* kTemporarySuffix = ".tmp";  // LinuxSystem::replace_file's file on its way

enum class RegisterMethod { kKernel, kDirect };
enum class RegisterSpace { kIo, kMemory };

// Where an adapter's EEPROM control register is and how the run reaches it.
struct RegisterPlace {
  RegisterMethod method = RegisterMethod::kKernel;
  RegisterSpace space = RegisterSpace::kIo;
  uint64_t address = 0;  // a port or a physical address
  unsigned width = 1;    // bytes of each access
  bool operator==(const RegisterPlace&) const = default;
};

struct RecordedFunction {
  PciAddress function;
  std::string driver;
  std::optional<uint16_t> command;     // as found after the unbinding
  std::optional<RegisterPlace> place;  // once the run is about to reach it
  bool operator==(const RecordedFunction&) const = default;
};

// A process, told apart from a later one that reuses its pid by its start time.
struct ProcessIdentity {
  long pid = 0;
  uint64_t start = 0;
  bool operator==(const ProcessIdentity&) const = default;
};

struct UnbindRecord {
  ProcessIdentity process;
  std::vector<RecordedFunction> functions;  // in the order they were unbound
  bool operator==(const UnbindRecord&) const = default;
};

std::string record_text(const UnbindRecord& record);
// Nothing when the text is not a whole record.
std::optional<UnbindRecord> parse_record(const std::string& text);
// "unbound-<pid>-<start>", the record's file name in its directory.
std::string record_file_name(const ProcessIdentity& process);

// This process, as /proc/self/stat shows it; nothing when /proc cannot be read.
std::optional<ProcessIdentity> own_process(LinuxSystem& sys);
// Whether the process still runs: its pid is there, started at the same time.
bool still_runs(LinuxSystem& sys, const ProcessIdentity& process);

// A run's own record file, written whole at each change.
class UnbindRecordFile {
 public:
  UnbindRecordFile(LinuxSystem& sys, std::string directory) : sys_(sys), directory_(std::move(directory)) {}

  // Puts the record in place; on failure, "<call>: <error>" in `failure`.
  bool write(UnbindRecord& record, std::string& failure);
  // Removes it, if it was ever written. Only system calls on a path prepared
  // beforehand, so a signal handler may call it.
  void remove();

 private:
  LinuxSystem& sys_;
  std::string directory_;
  std::string path_;  // known once this process's identity is
  bool written_ = false;
};

}  // namespace vornax
