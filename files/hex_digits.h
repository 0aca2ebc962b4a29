// Hex digits as the text files and the "-MAC=" text write them: 0-9, A-F, a-f.
// Only these ASCII bytes count; every other byte (also 0x80-0xFF) is not a digit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vornax {

constexpr bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Value 0..15 of a hex digit; 0 for anything else.
constexpr uint8_t hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  return 0;
}

// How many hex digits the text begins with.
constexpr size_t leading_hex_digits(std::string_view text) {
  size_t n = 0;
  while (n < text.size() && is_hex_digit(text[n])) ++n;
  return n;
}

}  // namespace vornax
