// Taking the next address from an address file and keeping its log, with the
// EEPROM programming handed in, so the file handling stands on its own.
//
// Taking an address is one step under the pool's lock (files/pool_lock.h):
// read the address file, write the new log beside the old one, flush it,
// rename it over the log and flush the directory. Only then, the lock
// released, is the address programmed: an address programmed but not logged
// would be handed out again, while one logged but not programmed is merely
// lost. A crash never leaves a torn log.
//
// The log is "eelog.dat" in the run's directory, except when the address
// file is itself a log of that name in another directory (a shared pool,
// "-a /mnt/pool/eelog.dat", followed through symbolic links): then the new log
// replaces that file, so every station naming the pool advances it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "files/mac_address.h"
#include "files/pool_lock.h"
#include "files/work_dir.h"
#include "platform/platform.h"

namespace vornax {

// A pool of 16 million addresses (a whole 24-bit block) is about 230 MB; a
// larger file is the wrong file. It is streamed, never held whole.
inline constexpr uint64_t kAddressFileMaxBytes = uint64_t{1} << 30;

enum class AddressFileOutcome {
  kDone,            // log replaced; an address was taken (and programmed) if one was free
  kCannotOpen,      // the address file cannot be read; nothing touched
  kLogNotWritable,  // the new log cannot be written or put in place, or the pool
                    // stayed locked by another station; nothing programmed
};

struct AddressFileResult {
  AddressFileOutcome outcome = AddressFileOutcome::kDone;
  std::optional<MacBytes> address;  // the address taken, logged and durable
  size_t line = 0;                   // its line in the address file, from 1
  bool programmed = false;
  std::string error;  // one "ERROR: ..." line when the log cannot be written
  std::string why;    // kCannotOpen: why the address file cannot be read, for a note
};

// What taking an address works with: the run's directory, the calendar that
// dates the log line, the console that gets our notes (a wait for the pool's
// lock, a leftover log removed), and how long to wait for the lock.
struct PoolAccess {
  WorkDir dir;
  Calendar& calendar;
  Console& notes;
  std::chrono::milliseconds lock_wait = kPoolLockWaitLimit;
};

// Takes the next free address of the address file (under the pool's lock, the
// log written and durable) without programming it. log_name is the log in
// the run's directory (see above for a pool elsewhere).
AddressFileResult take_next_address(const PoolAccess& pool, const std::string& address_path,
                                    const std::string& log_name);

using ProgramAddress = std::function<void(const MacBytes&)>;

// take_next_address, then programs the address taken, if any.
AddressFileResult assign_from_address_file(const PoolAccess& pool, const std::string& address_path,
                                           const std::string& log_name, const ProgramAddress& program);

// The log a run with this address file writes (see above).
std::string pool_log_path(const WorkDir& dir, const std::string& address_path, const std::string& log_name);

// Test aid: the points of the locked step, in order. vornax-sim's hidden
// --kill-in-address-step option stops the process at one of them.
enum class AddressStep { kLocked, kLogWritten, kLogReplaced, kLogDurable };
using AddressStepProbe = void (*)(AddressStep);
void set_address_step_probe(AddressStepProbe probe);  // nullptr: none (the default)

}  // namespace vornax
