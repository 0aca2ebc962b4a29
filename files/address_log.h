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

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "files/mac_address.h"
#include "platform/platform.h"

namespace vornax {

inline constexpr char kUsedLineMark = '/';

// Builds the log line by line as the address file is read, so neither file
// is ever held whole.
class AddressLogBuilder {
 public:
  // `today` is asked once, when the address line is taken.
  explicit AddressLogBuilder(std::function<LocalDate()> today) : today_(std::move(today)) {}

  // Appends the log line (with its CR LF) for the address file's next line,
  // given without its line end.
  void add(std::string_view line, std::string& log);

  const std::optional<size_t>& chosen() const { return chosen_; }  // the line taken, counted from 0
  const MacBytes& address() const { return address_; }              // its first 12 digits, when taken

 private:
  std::function<LocalDate()> today_;
  size_t lines_ = 0;
  std::optional<size_t> chosen_;
  MacBytes address_{};
};

// A whole address file's log at once.
struct AddressLog {
  std::string text;
  std::optional<size_t> chosen;
  MacBytes address{};
};
AddressLog build_address_log(std::string_view raw, const LocalDate& date);

}  // namespace vornax
