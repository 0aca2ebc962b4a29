// C-library-style number scanning for the command line's numeric operands.
#include "app/number_conversion.h"

namespace vornax {
namespace {

constexpr uint64_t kMax32 = 0xFFFFFFFFu;

// White space as the C locale's isspace sees it.
bool is_c_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The value of c as a digit, or -1 when it is none in any base up to 16.
int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_digit_of(char c, int base) {
  const int d = digit_value(c);
  return d >= 0 && d < base;
}

}  // namespace

std::optional<ScannedNumber> scan_c_integer(std::string_view text, int base, size_t* end) {
  size_t i = 0;
  while (i < text.size() && is_c_space(text[i])) ++i;

  ScannedNumber number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    number.negative = text[i] == '-';
    ++i;
  }

  // A 0x prefix counts only when a hexadecimal digit follows it; otherwise the
  // 0 alone is the number and the x ends it.
  const bool hex_prefix = i + 2 < text.size() && text[i] == '0' &&
                          (text[i + 1] == 'x' || text[i + 1] == 'X') && is_digit_of(text[i + 2], 16);
  if (base == 0) {
    if (hex_prefix) {
      base = 16;
    } else if (i < text.size() && text[i] == '0') {
      base = 8;
    } else {
      base = 10;
    }
  }
  if (base == 16 && hex_prefix) i += 2;

  bool any_digit = false;
  uint64_t magnitude = 0;
  for (; i < text.size() && is_digit_of(text[i], base); ++i) {
    any_digit = true;
    if (!number.over_32_bits) {
      magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit_value(text[i]));
      if (magnitude > kMax32) number.over_32_bits = true;
    }
  }
  if (!any_digit) return std::nullopt;
  if (end != nullptr) *end = i;
  number.magnitude = number.over_32_bits ? 0 : static_cast<uint32_t>(magnitude);
  return number;
}

std::optional<ScannedNumber> scan_whole_int(std::string_view text) {
  size_t end = 0;
  const auto number = scan_c_integer(text, 0, &end);
  if (!number) return std::nullopt;
  for (; end < text.size(); ++end) {
    if (!is_c_space(text[end])) return std::nullopt;
  }
  return number;
}

std::optional<uint32_t> scan_hex_32_wrapping(std::string_view text) {
  const auto number = scan_c_integer(text, 16);
  if (!number) return std::nullopt;
  if (number->over_32_bits) return static_cast<uint32_t>(kMax32);
  return number->negative ? 0u - number->magnitude : number->magnitude;
}

StrictHex scan_hex_32_strict(std::string_view text) {
  StrictHex result;
  const auto number = scan_c_integer(text, 16);
  if (!number) return result;
  result.found = true;
  result.refused = number->over_32_bits || (number->negative && number->magnitude != 0);
  result.value = result.refused ? 0 : number->magnitude;
  return result;
}

int16_t scan_decimal_16(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Accumulated in 16 bits with wrap-around: the result is the number modulo 2^16.
  uint16_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = static_cast<uint16_t>(value * 10u + static_cast<unsigned>(text[i] - '0'));
  }
  if (negative) value = static_cast<uint16_t>(0u - value);
  return static_cast<int16_t>(value);
}

}  // namespace vornax
