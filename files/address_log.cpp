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

// At most one line per builder is taken: once chosen_ is set, the rest of the file is copied as it
// stands. With the date 3 July 2024, "00A0C9112233 spare" goes out as "00A0C9112233", a tab and
// "7/3/2024".
void AddressLogBuilder::add(std::string_view line, std::string& log) {
  const size_t number = lines_++;
  const auto address = chosen_ || is_used(line) ? std::nullopt : mac_from_text(line);
  if (chosen_ || is_used(line)) {
    log.append(line);
  } else if (address && !(used_ && used_(*address))) {
    chosen_ = number;
    address_ = *address;
    const LocalDate date = today_();
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "\t%d/%d/%d", date.month, date.day, date.year);
    log.append(hex_prefix(line));
    log.append(stamp);
  } else {
    // Reached by lines that hold no address and by addresses used_ reports. The latter get no date
    // here, so a later run again depends on used_ to pass over them.
    log.append(hex_prefix(line));
  }
  log.append(kDosLineEnd);
}

void AddressLogBuilder::add_long_piece(std::string_view piece, bool last, std::string& log) {
  if (!in_long_) {
    in_long_ = true;
    long_ = chosen_ ? LongLine::kWhole : LongLine::kHexDigits;
    long_hex_ = 0;
  }
  if (long_ == LongLine::kHexDigits) {
    const size_t digits = leading_hex_digits(piece);
    log.append(piece.substr(0, digits));
    long_hex_ += digits;
    // The count runs across pieces: 7 digits ending one piece and 5 starting the next make 12, so
    // the rest is kept; with 11 it is dropped.
    if (digits < piece.size()) long_ = long_hex_ >= kMacDigits ? LongLine::kWhole : LongLine::kDropped;
    piece.remove_prefix(digits);
  }
  if (long_ == LongLine::kWhole) log.append(piece);
  if (!last) return;
  log.append(kDosLineEnd);
  in_long_ = false;
  // Counted once per line, not per piece, so that the numbers add() hands to chosen_ stay in step
  // with the file.
  ++lines_;
}

AddressLog build_address_log(std::string_view raw, const LocalDate& date, const UsedAddresses* used) {
  UsedAddresses own;
  // With no set given, a first pass over the text collects one, sealed before the second pass
  // queries it.
  if (used == nullptr) {
    for (const std::string& line : split_dos_lines(raw))
      if (line.size() <= kLongestAddressLine) own.note_line(line);
    own.seal();
    used = &own;
  }
  AddressLog result;
  AddressLogBuilder builder([&date] { return date; }, [used](const MacBytes& a) { return used->contains(a); });
  DosLineSplitter splitter(kLongestAddressLine, [&](std::string_view piece, bool last) {
    builder.add_long_piece(piece, last, result.text);
  });
  const auto add = [&](std::string_view line) { builder.add(line, result.text); };
  splitter.feed(raw, add);
  splitter.finish(add);
  result.chosen = builder.chosen();
  result.address = builder.address();
  return result;
}

}  // namespace vornax
