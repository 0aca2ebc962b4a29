// The unbind record's text, the process identities in it, and its file.
#include "platform/linux/unbind_record.h"

#include <cerrno>
#include <sstream>

#include "platform/linux/access_diagnosis.h"

namespace vornax {
namespace {

constexpr const char* kHeader = "vornax-unbind-record 1";
constexpr const char* kUnknown = "-";
constexpr const char* kSelfStat = "/proc/self/stat";
constexpr int kStartTimeAfterName = 19;  // field 22 of stat is the 20th after the ")" that ends field 2
constexpr unsigned kRecordDirectoryMode = 0700;

constexpr struct {
  RegisterMethod method;
  RegisterSpace space;
  const char* name;
} kRoutes[] = {
    {RegisterMethod::kKernel, RegisterSpace::kIo, "kernel-io"},
    {RegisterMethod::kKernel, RegisterSpace::kMemory, "kernel-memory"},
    {RegisterMethod::kDirect, RegisterSpace::kIo, "direct-io"},
    {RegisterMethod::kDirect, RegisterSpace::kMemory, "direct-memory"},
};

const char* route_name(const RegisterPlace& place) {
  for (const auto& route : kRoutes)
    if (route.method == place.method && route.space == place.space) return route.name;
  return kUnknown;
}

// A hex or decimal number that fills the whole token and is at most `max`.
bool number_token(const std::string& token, int base, uint64_t max, uint64_t& value) {
  // stoull would accept a sign and wrap a negative number around to a large one, so signs are
  // refused first. In base 16 it accepts the 0x prefix that record_text writes.
  if (token.empty() || token[0] == '-' || token[0] == '+') return false;
  std::size_t used = 0;
  try {
    value = std::stoull(token, &used, base);
  } catch (const std::exception&) {
    return false;
  }
  return used == token.size() && value <= max;
}

// A driver's directory name under /sys/bus/pci/drivers, nothing that leads elsewhere.
bool plain_driver_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Expects the six fields that record_text writes after the word "function", in the same order; a
// missing or an extra field refuses the line. A "-" for the command leaves entry.command empty,
// which differs from a recorded 0x0000.
std::optional<RecordedFunction> parse_function(std::istringstream& fields) {
  std::string address, driver, command, route, where, width;
  if (!(fields >> address >> driver >> command >> route >> where >> width)) return {};
  std::string rest;
  if (fields >> rest) return {};
  RecordedFunction entry;
  std::optional<PciAddress> function = parse_pci_address(address);
  if (!function || !plain_driver_name(driver)) return {};
  entry.function = *function;
  entry.driver = driver;
  uint64_t value = 0;
  if (command != kUnknown) {
    if (!number_token(command, 16, 0xFFFF, value)) return {};
    entry.command = static_cast<uint16_t>(value);
  }
  // A function recorded without a place has "-" in all three fields; a mixture is refused rather
  // than read as half a place.
  if (route == kUnknown) return where == kUnknown && width == kUnknown ? std::optional(entry) : std::nullopt;
  RegisterPlace place;
  bool known_route = false;
  for (const auto& r : kRoutes) {
    if (route != r.name) continue;
    place.method = r.method;
    place.space = r.space;
    known_route = true;
  }
  uint64_t bytes = 0;
  // The limit of 4 still lets 0 and 3 through, so the widths are checked one by one. The address
  // must fit 32 bits.
  if (!known_route || !number_token(where, 16, 0xFFFFFFFF, place.address) || !number_token(width, 10, 4, bytes) ||
      (bytes != 1 && bytes != 2 && bytes != 4))
    return {};
  place.width = static_cast<unsigned>(bytes);
  entry.place = place;
  return entry;
}

std::optional<ProcessIdentity> identity_in_stat(const std::string& stat) {
  // The command name (field 2) is in parentheses and may hold blanks and ")".
  const std::size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos) return {};
  uint64_t pid = 0;
  std::istringstream head(stat.substr(0, stat.find(' ')));
  std::string pid_text;
  head >> pid_text;
  if (!number_token(pid_text, 10, 0x7FFFFFFF, pid)) return {};
  std::istringstream fields(stat.substr(name_end + 1));
  std::string field;
  // The first field after the name is field 3, so i = 0 reads field 3 and i = 19 reads field 22,
  // the start time. Only the last one read is kept; a line that ends earlier gives no identity.
  for (int i = 0; i <= kStartTimeAfterName; ++i)
    if (!(fields >> field)) return {};
  uint64_t start = 0;
  if (!number_token(field, 10, UINT64_MAX, start)) return {};
  return ProcessIdentity{static_cast<long>(pid), start};
}

}  // namespace

// Writes the form that parse_record reads back, so the two must change together. Driver "drv" with
// command 7 and a direct I/O place at 0xE010, width 4, becomes "function 0000:03:00.0 drv 0x0007
// direct-io 0xE010 4".
std::string record_text(const UnbindRecord& record) {
  std::string text = std::string(kHeader) + "\n";
  text += format_text("process %ld %llu\n", record.process.pid, static_cast<unsigned long long>(record.process.start));
  for (const RecordedFunction& f : record.functions) {
    text += "function " + f.function.text() + " " + f.driver + " ";
    text += f.command ? format_text("0x%04X", *f.command) : kUnknown;
    if (f.place) {
      text += format_text(" %s 0x%llX %u\n", route_name(*f.place), static_cast<unsigned long long>(f.place->address),
                          f.place->width);
    } else {
      text += " - - -\n";
    }
  }
  return text;
}

// All or nothing: a different header, a malformed process line or one bad function line, even a
// blank one, rejects the whole text, so a caller never acts on part of a record. A record with no
// function lines is valid.
std::optional<UnbindRecord> parse_record(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  if (!std::getline(lines, line) || line != kHeader) return {};
  UnbindRecord record;
  if (!std::getline(lines, line)) return {};
  std::istringstream process(line);
  std::string word, pid, start, rest;
  uint64_t pid_value = 0;
  if (!(process >> word >> pid >> start) || word != "process" || (process >> rest) ||
      !number_token(pid, 10, 0x7FFFFFFF, pid_value) || !number_token(start, 10, UINT64_MAX, record.process.start))
    return {};
  record.process.pid = static_cast<long>(pid_value);
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    if (!(fields >> word) || word != "function") return {};
    std::optional<RecordedFunction> entry = parse_function(fields);
    if (!entry) return {};
    record.functions.push_back(*entry);
  }
  return record;
}

// Pid 42 started at 1000 gives the prefix followed by "42-1000". The start time keeps the name
// distinct when a later process gets the same pid.
std::string record_file_name(const ProcessIdentity& process) {
  return format_text("%s%ld-%llu", kUnbindRecordPrefix, process.pid, static_cast<unsigned long long>(process.start));
}

std::optional<ProcessIdentity> own_process(LinuxSystem& sys) {
  FileText stat = sys.read_small_file(kSelfStat);
  return stat.ok ? identity_in_stat(stat.text) : std::nullopt;
}

bool still_runs(LinuxSystem& sys, const ProcessIdentity& process) {
  FileText stat = sys.read_small_file(format_text("/proc/%ld/stat", process.pid).c_str());
  // ENOENT means the pid has no directory in /proc; ESRCH can come when the process goes away
  // between the open and the read.
  if (!stat.ok) return stat.error != ENOENT && stat.error != ESRCH;  // unreadable for another reason: assume it runs
  std::optional<ProcessIdentity> now = identity_in_stat(stat.text);
  // A reused pid shows a different start time, so the recorded process counts as ended although
  // the pid exists.
  return now && *now == process;
}

// The first call finds the process identity, makes the directory and fixes the path; later calls
// replace that same file. record.process is filled in only by that first step, so later calls must
// pass a record that already carries it. On false, failure names the step and its error.
bool UnbindRecordFile::write(UnbindRecord& record, std::string& failure) {
  if (path_.empty()) {
    FileText stat = sys_.read_small_file(kSelfStat);
    std::optional<ProcessIdentity> self = stat.ok ? identity_in_stat(stat.text) : std::nullopt;
    if (!self) {
      failure = std::string("read ") + kSelfStat + ": " + (stat.ok ? "not the kernel's format" : error_text(stat.error));
      return false;
    }
    int rc = sys_.make_directory(directory_.c_str(), kRecordDirectoryMode);
    // An existing directory is the normal case after an earlier run, so -EEXIST is not a failure.
    if (rc != 0 && rc != -EEXIST) {
      failure = "mkdir " + directory_ + ": " + error_text(-rc);
      return false;
    }
    // Set only once the directory is there, so a failure above makes the next call try these steps
    // again.
    path_ = directory_ + "/" + record_file_name(*self);
    record.process = *self;
  }
  int rc = sys_.replace_file(path_.c_str(), record_text(record));
  if (rc != 0) {
    failure = "write " + path_ + ": " + error_text(-rc);
    return false;
  }
  written_ = true;
  return true;
}

void UnbindRecordFile::remove() {
  // Only a file that this object wrote is removed. path_ is kept, so a later write uses the same
  // name without repeating the setup.
  if (!written_) return;
  sys_.remove_file(path_.c_str());
  written_ = false;
}

}  // namespace vornax
