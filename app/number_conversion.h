// The number conversions of the command line, done the way the C library's
// strtol/strtoul family reads text for scanf: leading white space, an optional
// sign, an optional 0x prefix, digits up to the first one that does not fit.
// The values are then kept in the widths the options store them in.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vornax {

// What a strtol-style scan found: the magnitude of the digits read and the sign.
struct ScannedNumber {
  bool negative = false;
  bool over_32_bits = false;  // the magnitude does not fit in 32 bits
  uint32_t magnitude = 0;     // meaningful when over_32_bits is false
};

// base 0: decimal, octal after a leading 0, hexadecimal after 0x/0X ("%i").
// base 16: hexadecimal with an optional 0x/0X ("%lx").
// Empty when no digit was read; a lone "0x" reads the digit 0. `end`, when
// given, receives the position of the first character not read.
std::optional<ScannedNumber> scan_c_integer(std::string_view text, int base, size_t* end = nullptr);

// An operand of the word commands, read as "%i" reads it, which must be a
// number and nothing else (white space around it aside): "09" (octal 0, then
// a 9) or "0x" is none. Empty when the text is not wholly a number.
std::optional<ScannedNumber> scan_whole_int(std::string_view text);

// "%lx" as the 32-bit strtoul gives it: beyond 32 bits it saturates to
// 0xFFFFFFFF, a negative value wraps. Empty when no digit was read.
std::optional<uint32_t> scan_hex_32_wrapping(std::string_view text);

// "%lx" for a value that must be a plain 32-bit number: `found` is false when
// no digit was read; `refused` is true when the value is negative or wider
// than 32 bits, so it is never truncated into an accepted value.
struct StrictHex {
  bool found = false;
  bool refused = false;
  uint32_t value = 0;
};
StrictHex scan_hex_32_strict(std::string_view text);

// The decimal reading of "-NIC=": blanks and tabs skipped, an optional sign,
// digits up to the first non-digit (none gives 0), kept in signed 16 bits.
int16_t scan_decimal_16(std::string_view text);

}  // namespace vornax
