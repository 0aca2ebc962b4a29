// A MAC address as text, as six bytes and as the three EEPROM words 0..2.
//
// The text is 12 hex digits, first byte first. Word k holds byte 2k in its low
// half and byte 2k+1 in its high half, so the first byte is the low byte of word 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vornax {

inline constexpr size_t kMacDigits = 12;
inline constexpr size_t kMacBytes = 6;

using MacBytes = std::array<uint8_t, kMacBytes>;
using MacWords = std::array<uint16_t, kMacBytes / 2>;

MacWords mac_bytes_to_words(const MacBytes& bytes);

// The address a text begins with: at least 12 leading hex digits, of which the
// first 12 count; nullopt when it has fewer.
std::optional<MacBytes> mac_from_text(std::string_view text);

}  // namespace vornax
