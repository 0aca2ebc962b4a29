// The address file operation: under the pool's lock read the address file,
// write the new log beside the old one and put it in place durably; then program.
#include "files/address_file_assign.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "files/address_log.h"
#include "files/file_open.h"
#include "files/log_passes.h"
#include "files/temp_log.h"
#include "files/used_addresses.h"

namespace vornax {
namespace {

AddressStepProbe g_step_probe = nullptr;

void reached(AddressStep step) {
  if (g_step_probe != nullptr) g_step_probe(step);
}

std::string error_line(const char* format, const std::string& log_path, const std::string& cause) {
  char text[2048];
  std::snprintf(text, sizeof text, format, log_path.c_str(), cause.c_str(), log_path.c_str());
  return text;
}

AddressFileResult not_writable(std::string error) {
  AddressFileResult result;
  result.outcome = AddressFileOutcome::kLogNotWritable;
  result.error = std::move(error);
  return result;
}

AddressFileResult cannot_open(std::string why) {
  AddressFileResult result;
  result.outcome = AddressFileOutcome::kCannotOpen;
  result.why = std::move(why);
  return result;
}

AddressFileResult lock_failure(const PoolLock& lock, const std::string& log_path, std::chrono::milliseconds wait) {
  if (!lock.refusal().empty()) {
    const std::string lock_path = PoolLock::lock_name(log_path);
    char text[2048];
    std::snprintf(text, sizeof text,
                  "ERROR: Cannot lock address pool %s: its lock file %s is %s, not a plain file; programming "
                  "skipped. Remove %s (the next run creates it afresh) and run again.\n",
                  log_path.c_str(), lock_path.c_str(), lock.refusal().c_str(), lock_path.c_str());
    return not_writable(text);
  }
  if (lock.timed_out()) {
    return not_writable(error_line(
        "ERROR: Address pool %s stayed locked by another station for more than %s; programming skipped. "
        "Check for a station stuck while taking an address from %s, stop it, and run again.\n",
        log_path, wait_text(wait)));
  }
  return not_writable(error_line(
      "ERROR: Cannot lock address pool %s (%s); programming skipped. Check that the directory of %s is "
      "writable and that its file system supports record locks (a share not mounted with nolock).\n",
      log_path, std::strerror(lock.error())));
}

AddressFileResult log_failure(const LogStepFailure& failure, const std::string& log_path) {
  const std::string format = std::string("ERROR: Cannot ") + failure.step +
                             " log file %s (%s); programming skipped. "
                             "Check that the directory of %s is writable and the log is not a directory.\n";
  return not_writable(error_line(format.c_str(), log_path, std::strerror(failure.error)));
}

// The log of earlier runs, when the address file is another file: none when
// there is no log yet.
struct OlderLog {
  InputFile file;
  bool present = false;
};

AddressFileResult older_log_failure(const InputFile& older, const std::string& log_path) {
  const std::string cause = older.why.empty() ? std::string("it cannot be read") : older.why;
  return not_writable(error_line(
      "ERROR: Cannot read log file %s (%s); programming skipped. The log records the addresses handed out; "
      "make %s a readable plain file, or move it away if it is no log.\n",
      log_path, cause));
}

}  // namespace

void set_address_step_probe(AddressStepProbe probe) { g_step_probe = probe; }

std::string pool_log_path(const WorkDir& dir, const std::string& address_path, const std::string& log_name) {
  // The log itself, by its exact name or the one name that matches it ignoring case.
  const std::string own_log = resolve_input_name(dir, log_name).value_or(log_name);
  const auto on_disk = resolve_input_name(dir, address_path);
  if (!on_disk) return own_log;
  std::string target = *on_disk;
  struct stat st {};
  if (::lstat(dir.at(target).c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // A link named like the log stands for the pool it points to.
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(dir.at(target).c_str(), nullptr), &std::free);
    if (real) target = real.get();
  }
  return same_name_ignoring_case(base_name_of(target), base_name_of(log_name)) ? target : own_log;
}

AddressFileResult take_next_address(const PoolAccess& pool, const std::string& address_path,
                                    const std::string& log_name) {
  const WorkDir& dir = pool.dir;
  // A name that is not there needs no lock to be refused (and leaves no lock file behind).
  if (std::string why; !resolve_input_name(dir, address_path, &why)) return cannot_open(why);

  const std::string log_path = pool_log_path(dir, address_path, log_name);
  const PoolLock lock(dir, PoolLock::lock_name(log_path), {pool.lock_wait, &pool.notes});
  if (!lock.held()) return lock_failure(lock, log_path, pool.lock_wait);
  reached(AddressStep::kLocked);
  remove_stale_temp_logs(dir, log_path, &pool.notes);

  // Opened only now, under the lock: it may be the log, which another station
  // may have replaced a moment ago.
  InputFile input = open_input_file(dir, address_path, kAddressFileMaxBytes);
  if (input.refusal != InputRefusal::kNone) return cannot_open(input.why);

  // A directory of the log's name would refuse the final rename (a link to one
  // would just be replaced): find out before writing.
  struct stat st {};
  if (::lstat(dir.at(log_path).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return log_failure({EISDIR, "write"}, log_path);

  // The addresses recorded as used: by the address file, and by the log of
  // earlier runs when the address file is another file. None is taken again.
  OlderLog older;
  older.file = open_input_file(dir, log_path, kAddressFileMaxBytes);
  older.present = older.file.refusal != InputRefusal::kNotFound && !same_file(input, older.file);
  if (older.present && older.file.refusal != InputRefusal::kNone) return older_log_failure(older.file, log_path);
  UsedAddresses in_address_file, in_older_log;
  if (!note_used_addresses(input, in_address_file)) return cannot_open(input.why);
  if (older.present && !note_used_addresses(older.file, in_older_log)) return older_log_failure(older.file, log_path);

  TempLog temp(dir, log_path);
  if (temp.created().error != 0) return log_failure(temp.created(), log_path);
  AddressLogBuilder builder([&pool] { return pool.calendar.today(); }, [&](const MacBytes& address) {
    return in_address_file.contains(address) || in_older_log.contains(address);
  });
  LogStepFailure failure;
  if (!stream_log(input, temp, builder, failure)) return cannot_open(input.why);
  if (failure.error != 0) return log_failure(failure, log_path);
  std::optional<MacBytes> taken;
  if (builder.chosen()) taken = builder.address();
  if (older.present && !append_older_records(older.file, in_address_file, taken, temp, failure))
    return older_log_failure(older.file, log_path);
  if (failure.error != 0) return log_failure(failure, log_path);

  if (failure = temp.finish(); failure.error != 0) return log_failure(failure, log_path);
  reached(AddressStep::kLogWritten);
  if (failure = temp.replace_log(); failure.error != 0) return log_failure(failure, log_path);
  reached(AddressStep::kLogReplaced);
  // Should the flush fail, the address may be logged or not after a power
  // cut: it is not programmed, so at worst it is lost, never given twice.
  if (failure = temp.make_durable(); failure.error != 0) return log_failure(failure, log_path);
  reached(AddressStep::kLogDurable);

  AddressFileResult result;
  result.address = taken;
  if (taken) result.line = *builder.chosen() + 1;
  return result;
}

AddressFileResult assign_from_address_file(const PoolAccess& pool, const std::string& address_path,
                                           const std::string& log_name, const ProgramAddress& program) {
  AddressFileResult result = take_next_address(pool, address_path, log_name);
  if (result.address) {
    program(*result.address);
    result.programmed = true;
  }
  return result;
}

}  // namespace vornax
