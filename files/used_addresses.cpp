// The set of addresses recorded as used.
#include "files/used_addresses.h"

#include <algorithm>

namespace vornax {
namespace {

// The first byte ends up highest, so 00 1B 21 00 00 01 becomes 0x001B21000001. Six bytes fill 48
// bits, and different addresses give different keys.
uint64_t key_of(const MacBytes& address) {
  uint64_t key = 0;
  for (uint8_t byte : address) key = key << 8 | byte;
  return key;
}

}  // namespace

std::optional<MacBytes> used_record(std::string_view line) {
  if (line.find(kUsedLineMark) == std::string_view::npos) return std::nullopt;
  return mac_from_text(line);
}

void UsedAddresses::note_line(std::string_view line) {
  if (const auto address = used_record(line)) keys_.push_back(key_of(*address));
}

// contains searches by halving and needs this order; dropping duplicates makes size count distinct
// addresses.
void UsedAddresses::seal() {
  std::sort(keys_.begin(), keys_.end());
  keys_.erase(std::unique(keys_.begin(), keys_.end()), keys_.end());
}

bool UsedAddresses::contains(const MacBytes& address) const {
  return std::binary_search(keys_.begin(), keys_.end(), key_of(address));
}

}  // namespace vornax
