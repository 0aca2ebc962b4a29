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
#include "files/dos_text.h"
#include "files/file_open.h"
#include "files/output_file.h"
#include "files/temp_log.h"

namespace vornax {
namespace {

// The address file is read and the log written in pieces of this size, so a
// run's memory does not grow with the pool.
constexpr size_t kChunkBytes = 64 * 1024;

AddressStepProbe g_step_probe = nullptr;

void reached(AddressStep step) {
  if (g_step_probe != nullptr) g_step_probe(step);
}

std::string error_line(const char* format, const std::string& log_path, const std::string& cause) {
  char text[1024];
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

AddressFileResult lock_failure(const PoolLock& lock, const std::string& log_path, const PoolLockWait& wait) {
  if (lock.timed_out()) {
    return not_writable(error_line(
        "ERROR: Address pool %s stayed locked by another station for more than %s; programming skipped. "
        "Check for a station stuck while taking an address from %s, stop it, and run again.\n",
        log_path, wait_text(wait.limit)));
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

// Copies the address file into the new log, line by line, deciding as it goes.
// False when the address file cannot be read to its end; `written` tells a
// failed write.
bool stream_log(InputFile& input, TempLog& temp, AddressLogBuilder& builder, LogStepFailure& written) {
  auto buffer = std::make_unique<char[]>(kChunkBytes);
  std::string log;
  const auto add = [&](std::string_view line) { builder.add(line, log); };
  DosLineSplitter splitter;
  for (;;) {
    const ssize_t n = read_input_chunk(input, buffer.get(), kChunkBytes);
    if (n < 0) return false;
    const bool more = n > 0 && splitter.feed(std::string_view(buffer.get(), static_cast<size_t>(n)), add);
    if (log.size() >= kChunkBytes || !more) {
      if (!more) splitter.finish(add);
      written = temp.append(log);
      if (written.error != 0) return true;
      log.clear();
    }
    if (!more) return true;
  }
}

}  // namespace

void set_address_step_probe(AddressStepProbe probe) { g_step_probe = probe; }

std::string pool_log_path(const std::string& address_path, const std::string& log_name) {
  const auto on_disk = resolve_input_name(address_path);
  if (!on_disk) return log_name;
  std::string target = *on_disk;
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // A link named like the log stands for the pool it points to.
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(target.c_str(), nullptr), &std::free);
    if (real) target = real.get();
  }
  return base_name_of(target) == base_name_of(log_name) ? target : log_name;
}

AddressFileResult take_next_address(const std::string& address_path, const std::string& log_name,
                                    Calendar& calendar, const PoolLockWait& wait) {
  // A name that is not there needs no lock to be refused (and leaves no lock file behind).
  if (std::string why; !resolve_input_name(address_path, &why)) return cannot_open(why);

  const std::string log_path = pool_log_path(address_path, log_name);
  const PoolLock lock(PoolLock::lock_name(log_path), wait);
  if (!lock.held()) return lock_failure(lock, log_path, wait);
  reached(AddressStep::kLocked);
  remove_stale_temp_logs(log_path, wait.notes);

  // Opened only now, under the lock: it may be the log, which another station
  // may have replaced a moment ago.
  InputFile input = open_input_file(address_path, kAddressFileMaxBytes);
  if (input.refusal != InputRefusal::kNone) return cannot_open(input.why);

  // A directory of the log's name would refuse the final rename (a link to one
  // would just be replaced): find out before writing.
  struct stat st {};
  if (::lstat(log_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return log_failure({EISDIR, "write"}, log_path);

  TempLog temp(log_path);
  if (temp.created().error != 0) return log_failure(temp.created(), log_path);
  AddressLogBuilder builder([&calendar] { return calendar.today(); });
  LogStepFailure failure;
  if (!stream_log(input, temp, builder, failure)) return cannot_open(input.why);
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
  if (builder.chosen()) result.address = builder.address();
  return result;
}

AddressFileResult assign_from_address_file(const std::string& address_path, const std::string& log_name,
                                           Calendar& calendar, const ProgramAddress& program,
                                           const PoolLockWait& wait) {
  AddressFileResult result = take_next_address(address_path, log_name, calendar, wait);
  if (result.address) {
    program(*result.address);
    result.programmed = true;
  }
  return result;
}

}  // namespace vornax
