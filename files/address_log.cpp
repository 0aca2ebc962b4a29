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

void AddressLogBuilder::add(std::string_view line, std::string& log) {
  const size_t number = lines_++;
  if (chosen_ || is_used(line)) {
    log.append(line);
  } else if (const auto address = mac_from_text(line)) {
    chosen_ = number;
    address_ = *address;
    const LocalDate date = today_();
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "\t%d/%d/%d", date.month, date.day, date.year);
    log.append(hex_prefix(line));
    log.append(stamp);
  } else {
    log.append(hex_prefix(line));
  }
  log.append(kDosLineEnd);
}

AddressLog build_address_log(std::string_view raw, const LocalDate& date) {
  AddressLog result;
  AddressLogBuilder builder([&date] { return date; });
  for (const std::string& line : split_dos_lines(raw)) builder.add(line, result.text);
  result.chosen = builder.chosen();
  result.address = builder.address();
  return result;
}

}  // namespace vornax
