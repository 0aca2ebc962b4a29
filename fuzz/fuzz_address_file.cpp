// Fuzzes the address file: its reader and log builder on arbitrary bytes, and
// the whole file operation in a scratch directory.
//
// Checked against the file format, read independently here:
// - the lines are those of the text before the first Ctrl-Z, split at LF with
//   a CR before the LF dropped, a last line without LF still a line;
// - a line longer than kLongestAddressLine is never taken nor a record;
// - the chosen line is the first without "/" that begins with 12 hex digits
//   whose address no line with "/" records, and the address is those 12 digits;
// - the log has one line per input line, each ending CR LF: a line with "/",
//   an over-long line that begins with 12 hex digits and every line after the
//   chosen one copied unchanged, the chosen line's leading hex digits, a tab
//   and the date, every other line its leading hex digits;
// - the file operation writes exactly that log to "eelog.dat" and programs
//   exactly that address, once;
// - the log used as the next address file hands out the next address line
//   (and leaves a log with no address line as it was).
#include <cstdint>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "files/address_file_assign.h"
#include "files/address_log.h"
#include "files/dos_text.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_dir.h"
#include "tests/support/test_calendar.h"
#include "tests/support/test_console.h"

namespace vornax::fuzz {
namespace {

constexpr const char* kAddressFile = "addr.txt";
constexpr const char* kLogFile = "eelog.dat";

// A date whose fields differ in width, so the log's "%d/%d/%d" is seen whole.
constexpr LocalDate kFuzzDate{2031, 7, 14};
constexpr std::string_view kFuzzDateText = "7/14/2031";

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

uint8_t nibble(char c) {
  if (c <= '9') return static_cast<uint8_t>(c - '0');
  return static_cast<uint8_t>((c | 0x20) - 'a' + 10);
}

std::string_view hex_run(std::string_view line) {
  size_t n = 0;
  while (n < line.size() && is_hex(line[n])) ++n;
  return line.substr(0, n);
}

std::vector<std::string> reference_lines(std::string_view raw) {
  raw = raw.substr(0, raw.find('\x1A'));
  std::vector<std::string> lines;
  std::string line;
  for (char c : raw) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!raw.empty() && raw.back() != '\n') lines.push_back(line);
  return lines;
}

bool used(std::string_view line) { return line.find('/') != std::string_view::npos; }
bool over_long(std::string_view line) { return line.size() > kLongestAddressLine; }

MacBytes address_of(std::string_view line) {
  MacBytes bytes{};
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<uint8_t>(nibble(line[2 * i]) << 4 | nibble(line[2 * i + 1]));
  }
  return bytes;
}

// The addresses the lines record as used.
std::set<MacBytes> recorded(const std::vector<std::string>& lines) {
  std::set<MacBytes> addresses;
  for (const std::string& line : lines) {
    if (!over_long(line) && used(line) && hex_run(line).size() >= 12) addresses.insert(address_of(line));
  }
  return addresses;
}

std::optional<size_t> reference_choice(const std::vector<std::string>& lines, const std::set<MacBytes>& taken,
                                       size_t from = 0) {
  for (size_t i = from; i < lines.size(); ++i) {
    if (!over_long(lines[i]) && !used(lines[i]) && hex_run(lines[i]).size() >= 12 &&
        taken.count(address_of(lines[i])) == 0)
      return i;
  }
  return std::nullopt;
}

// The log's lines; each must end CR LF.
std::vector<std::string> log_lines(std::string_view log) {
  std::vector<std::string> lines;
  while (!log.empty()) {
    const size_t end = log.find("\r\n");
    FUZZ_CHECK(end != std::string_view::npos);
    lines.emplace_back(log.substr(0, end));
    log.remove_prefix(end + 2);
  }
  return lines;
}

void check_log(const std::vector<std::string>& lines, std::optional<size_t> chosen, std::string_view log) {
  const std::vector<std::string> logged = log_lines(log);
  FUZZ_CHECK(logged.size() == lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    const bool kept_whole = over_long(lines[i]) && hex_run(lines[i]).size() >= 12;  // else it would turn takeable
    if (used(lines[i]) || kept_whole || (chosen && i > *chosen)) {
      FUZZ_CHECK(logged[i] == lines[i]);
    } else if (chosen && i == *chosen) {
      FUZZ_CHECK(logged[i] == std::string(hex_run(lines[i])) + "\t" + std::string(kFuzzDateText));
    } else {
      FUZZ_CHECK(logged[i] == hex_run(lines[i]));
    }
  }
}

struct FileRun {
  std::vector<MacBytes> programmed;
  std::string log;
};

// One run of the file operation; the log must be written.
FileRun run_file_operation(const char* address_file) {
  test::TestCalendar calendar(kFuzzDate);
  test::TestConsole console;
  FileRun run;
  const AddressFileResult result =
      assign_from_address_file({scratch().work_dir(), calendar, console}, address_file, kLogFile,
                               [&](const MacBytes& bytes) { run.programmed.push_back(bytes); });
  FUZZ_CHECK(result.outcome == AddressFileOutcome::kDone);
  FUZZ_CHECK(result.programmed == !run.programmed.empty());
  FUZZ_CHECK(std::ifstream(scratch().at(kLogFile)).good());
  run.log = scratch().read(kLogFile);
  return run;
}

}  // namespace
}  // namespace vornax::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vornax;
  using namespace vornax::fuzz;
  const std::string_view raw(reinterpret_cast<const char*>(data), size);

  // The reader and the log builder.
  const std::vector<std::string> lines = reference_lines(raw);
  const std::set<MacBytes> taken = recorded(lines);
  const std::optional<size_t> chosen = reference_choice(lines, taken);
  FUZZ_CHECK(split_dos_lines(raw) == lines);
  const AddressLog built = build_address_log(raw, kFuzzDate);
  FUZZ_CHECK(built.chosen == chosen);
  if (chosen) FUZZ_CHECK(built.address == address_of(lines[*chosen]));
  const std::string& log = built.text;
  check_log(lines, chosen, log);

  // The file operation, then its log as the next run's address file.
  scratch().empty();
  scratch().write(kAddressFile, std::string(raw));
  const FileRun first = run_file_operation(kAddressFile);
  FUZZ_CHECK(first.log == log);
  FUZZ_CHECK(first.programmed.size() == (chosen ? 1u : 0u));
  if (chosen) FUZZ_CHECK(first.programmed[0] == built.address);

  const FileRun second = run_file_operation(kLogFile);
  const std::vector<std::string> relogged = reference_lines(first.log);
  FUZZ_CHECK(relogged.size() == lines.size());
  std::set<MacBytes> taken_then = taken;
  if (chosen) taken_then.insert(address_of(lines[*chosen]));
  const std::optional<size_t> next = chosen ? reference_choice(lines, taken_then, *chosen + 1) : std::nullopt;
  FUZZ_CHECK(reference_choice(relogged, recorded(relogged)) == next);
  FUZZ_CHECK(second.programmed.size() == (next ? 1u : 0u));
  if (next) FUZZ_CHECK(second.programmed[0] == address_of(lines[*next]));
  if (!chosen) FUZZ_CHECK(second.log == first.log);
  return 0;
}
