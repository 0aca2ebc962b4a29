// The address file and its log "eelog.dat", as text.
//
// An address file holds one address per line. A line containing "/" is used
// (the log's date has one). Any other line beginning with 12 or more hex
// digits is an address line; the first one not used is taken. The log is the
// address file again, one line for each of its lines: before the taken line,
// used lines unchanged and others cut to their leading hex digits; the taken
// line cut to its leading hex digits, a tab and the date (month/day/year);
// the lines after it unchanged.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/mac_address.h"
#include "platform/platform.h"

namespace vornax {

inline constexpr char kUsedLineMark = '/';

struct AddressFileScan {
  std::vector<std::string> lines;  // the file's lines, line ends removed
  std::optional<size_t> chosen;    // the line taken, if any
  MacBytes address{};              // its first 12 digits, when chosen
};

AddressFileScan scan_address_file(std::string_view raw);

// The log's text, lines ending CR LF; date is used only when a line was chosen.
std::string format_address_log(const AddressFileScan& scan, const LocalDate& date);

}  // namespace vornax
