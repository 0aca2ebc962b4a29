// Choosing the address line of an address file and writing its log text.
#include "files/address_log.h"

#include <cstdio>

#include "files/dos_text.h"
#include "files/hex_digits.h"

namespace vornax {
namespace {

bool is_used(std::string_view line) { return line.find(kUsedLineMark) != std::string_view::npos; }

std::string_view hex_prefix(std::string_view line) { return line.substr(0, leading_hex_digits(line)); }

}  // namespace

AddressFileScan scan_address_file(std::string_view raw) {
  AddressFileScan scan;
  scan.lines = split_dos_lines(raw);
  for (size_t i = 0; i < scan.lines.size(); ++i) {
    const std::string& line = scan.lines[i];
    if (is_used(line)) continue;
    if (const auto address = mac_from_text(line)) {
      scan.chosen = i;
      scan.address = *address;
      break;
    }
  }
  return scan;
}

std::string format_address_log(const AddressFileScan& scan, const LocalDate& date) {
  std::string log;
  for (size_t i = 0; i < scan.lines.size(); ++i) {
    const std::string& line = scan.lines[i];
    const bool after_chosen = scan.chosen && i > *scan.chosen;
    if (after_chosen || is_used(line)) {
      append_dos_line(log, line);
    } else if (scan.chosen && i == *scan.chosen) {
      char stamp[48];
      std::snprintf(stamp, sizeof stamp, "\t%d/%d/%d", date.month, date.day, date.year);
      append_dos_line(log, std::string(hex_prefix(line)) + stamp);
    } else {
      append_dos_line(log, hex_prefix(line));
    }
  }
  return log;
}

}  // namespace vornax
