// The address file and its log "eelog.dat", as text.
//
// An address file holds one address per line. A line containing "/" is used
// (the log's date has one). Any other line beginning with 12 or more hex
// digits is an address line; the first one whose address no file of the pool
// records as used (see used_addresses.h) is taken. The log is the address
// file again, one line for each of its lines: before the taken line, used
// lines unchanged and others cut to their leading hex digits; the taken line
// cut to its leading hex digits, a tab and the date (month/day/year); the
// lines after it unchanged.
//
// A line longer than kLongestAddressLine is no address line (the format
// holds 78 characters): it is never taken, and never held whole. It goes to
// the log piece by piece, as any other line would: cut to its leading hex
// digits when it has fewer than 12, else whole (cut, it would become an
// address line for the next run), and whole after the line taken.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "files/mac_address.h"
#include "files/used_addresses.h"
#include "platform/platform.h"

namespace vornax {

inline constexpr size_t kLongestAddressLine = 1024;

// Builds the log line by line as the address file is read, so neither file
// is ever held whole.
class AddressLogBuilder {
 public:
  // True for an address some file of the pool records as used: not to be taken.
  using RecordedAsUsed = std::function<bool(const MacBytes&)>;

  // `today` is asked once, when the address line is taken.
  explicit AddressLogBuilder(std::function<LocalDate()> today, RecordedAsUsed used = {})
      : today_(std::move(today)), used_(std::move(used)) {}

  // Appends the log line (with its CR LF) for the address file's next line,
  // given without its line end.
  void add(std::string_view line, std::string& log);
  // Appends a piece of an over-long line; its CR LF after the last.
  void add_long_piece(std::string_view piece, bool last, std::string& log);

  const std::optional<size_t>& chosen() const { return chosen_; }  // the line taken, counted from 0
  const MacBytes& address() const { return address_; }              // its first 12 digits, when taken

 private:
  // How the pieces of an over-long line go to the log.
  enum class LongLine { kHexDigits, kWhole, kDropped };

  std::function<LocalDate()> today_;
  RecordedAsUsed used_;
  bool in_long_ = false;
  LongLine long_ = LongLine::kHexDigits;
  size_t long_hex_ = 0;  // leading hex digits of the over-long line so far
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
// `used`: the addresses no file of the pool may hand out again (sealed);
// without it, those the address file itself records.
AddressLog build_address_log(std::string_view raw, const LocalDate& date, const UsedAddresses* used = nullptr);

}  // namespace vornax
