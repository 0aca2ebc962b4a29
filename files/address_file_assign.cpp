// The address file operation: read, write the new log beside the old one, put it in place, program.
#include "files/address_file_assign.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "files/address_log.h"
#include "files/file_open.h"
#include "files/hex_digits.h"
#include "files/output_file.h"

namespace vornax {
namespace {

constexpr int kTempNameAttempts = 100;

struct TempLog {
  std::string path;
  int error = 0;
};

// The temporary file lies in the log's directory, so the rename stays on one disk.
std::string temp_log_name(const std::string& log_path, int attempt) {
  const size_t slash = log_path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : log_path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? log_path : log_path.substr(slash + 1);
  return dir + "." + base + "." + std::to_string(getpid()) + "." + std::to_string(attempt) + ".tmp";
}

// Create and fully write the new log beside the old one.
TempLog write_temp_log(const std::string& log_path, const std::string& text) {
  // A directory of the log's name would refuse the final rename (a link to one
  // would just be replaced): find out now.
  struct stat st {};
  if (lstat(log_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {"", EISDIR};

  TempLog temp;
  for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
    temp.path = temp_log_name(log_path, attempt);
    const NewFile file = create_new_file(temp.path);
    if (file.fd < 0) {
      temp.error = file.error;
      if (file.error == EEXIST) continue;  // a leftover of an earlier run
      return {"", temp.error};
    }
    temp.error = write_and_close(file.fd, text, true);
    if (temp.error != 0) {
      unlink(temp.path.c_str());
      return {"", temp.error};
    }
    return temp;
  }
  return {"", temp.error};
}

std::string log_error(const char* format, const std::string& log_path, int error,
                      const std::string& detail) {
  char text[512];
  std::snprintf(text, sizeof text, format, log_path.c_str(), std::strerror(error), detail.c_str());
  return text;
}

}  // namespace

AddressFileResult assign_from_address_file(const std::string& address_path,
                                           const std::string& log_path, Calendar& calendar,
                                           const ProgramAddress& program) {
  AddressFileResult result;
  std::string raw;
  if (!read_input_file(address_path, raw)) {
    result.outcome = AddressFileOutcome::kCannotOpen;
    return result;
  }

  const AddressFileScan scan = scan_address_file(raw);
  const LocalDate date = scan.chosen ? calendar.today() : LocalDate{};
  const TempLog temp = write_temp_log(log_path, format_address_log(scan, date));
  if (temp.path.empty()) {
    result.outcome = AddressFileOutcome::kLogNotWritable;
    result.error = log_error(
        "ERROR: Cannot write log file %s (%s); programming skipped. "
        "Check that the current directory is writable and %s is not a directory.\n",
        log_path, temp.error, log_path);
    return result;
  }

  // The log goes in place before the address is programmed: a run that dies
  // in between leaves the address logged but unused (one address lost), never
  // programmed but unlogged (one address on two boards).
  if (rename(temp.path.c_str(), log_path.c_str()) != 0) {
    const int error = errno;
    unlink(temp.path.c_str());
    result.outcome = AddressFileOutcome::kLogNotWritable;
    result.error = log_error(
        "ERROR: Cannot replace log file %s (%s); programming skipped. "
        "Check that the current directory is writable and %s is not a directory.\n",
        log_path, error, log_path);
    return result;
  }

  if (scan.chosen) {
    program(scan.address);
    result.programmed = true;
  }
  return result;
}

}  // namespace vornax
