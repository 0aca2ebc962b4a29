// The addresses that an address file or a log records as handed out: every
// line that holds "/" and begins with 12 hex digits (the log dates a taken
// line, and the date holds "/"). None of them is handed out again, wherever
// else it stands unmarked, so no address goes to two boards: not when the
// same address file is named run after run, not when it appears twice.
//
// Kept as sorted 48-bit keys, 8 bytes an address, in blocks that grow without
// copying, so the memory grows with the addresses handed out (8 MiB for a
// million), not with the files or their lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <deque>

#include "files/mac_address.h"

namespace vornax {

inline constexpr char kUsedLineMark = '/';

// The address a line records as used, if it is such a line.
std::optional<MacBytes> used_record(std::string_view line);

class UsedAddresses {
 public:
  // Adds the address the line records as used, if any.
  void note_line(std::string_view line);
  // Call once every line is noted, before asking.
  void seal();
  bool contains(const MacBytes& address) const;
  size_t size() const { return keys_.size(); }

 private:
  std::deque<uint64_t> keys_;
};

}  // namespace vornax
