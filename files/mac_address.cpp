// Converting a MAC address between its text, its bytes and its EEPROM words.
#include "files/mac_address.h"

#include "files/hex_digits.h"
#include "files/mac_assign.h"

namespace vornax {

// Turns address text into bytes and bytes into EEPROM words; mac_text_to_bytes reads 12 characters
// without checking the length, so mac_from_text counts the digits before calling it.
void mac_text_to_bytes(const char* text, uint8_t bytes[6]) {
  for (size_t i = 0; i < kMacBytes; ++i) {
    bytes[i] = static_cast<uint8_t>(hex_digit_value(text[2 * i]) << 4 | hex_digit_value(text[2 * i + 1]));
  }
}

MacWords mac_bytes_to_words(const MacBytes& bytes) {
  MacWords words{};
  for (size_t k = 0; k < words.size(); ++k) {
    // Bytes 0x00 and 0x1B give 0x1B00, as the second one lands in the high half.
    words[k] = static_cast<uint16_t>(bytes[2 * k] | bytes[2 * k + 1] << 8);
  }
  return words;
}

std::optional<MacBytes> mac_from_text(std::string_view text) {
  if (leading_hex_digits(text) < kMacDigits) return std::nullopt;
  MacBytes bytes{};
  mac_text_to_bytes(text.data(), bytes.data());
  return bytes;
}

}  // namespace vornax
