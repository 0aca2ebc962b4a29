// MAC address text, bytes and EEPROM words.
#include "files/mac_address.h"

#include <gtest/gtest.h>

#include "files/mac_assign.h"

namespace vornax {
namespace {

// Follows a MAC address through its three forms: text is turned into six bytes, and the bytes into
// three EEPROM words. The plain conversion is given twelve valid digits here, while mac_from_text
// also has to refuse text that does not start with them.
TEST(MacTextToBytes, PairsOfDigitsFirstByteFirstAnyCase) {
  uint8_t bytes[6] = {};
  mac_text_to_bytes("0123456789AB", bytes);
  EXPECT_EQ(MacBytes(std::to_array(bytes)), (MacBytes{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}));
  mac_text_to_bytes("02fedcba9876", bytes);
  EXPECT_EQ(MacBytes(std::to_array(bytes)), (MacBytes{0x02, 0xFE, 0xDC, 0xBA, 0x98, 0x76}));
}

TEST(MacBytesToWords, FirstByteOfEachPairIsTheLowHalf) {
  // Bytes 0x01 and 0x23 become 0x2301, the reverse of how the pair reads in the text.
  EXPECT_EQ(mac_bytes_to_words({0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}),
            (MacWords{0x2301, 0x6745, 0xAB89}));
}

TEST(MacFromText, NeedsTwelveLeadingHexDigits) {
  struct Case {
    const char* text;
    std::optional<MacBytes> bytes;
  };
  const MacBytes address{0x02, 0x12, 0x34, 0x56, 0x78, 0x9A};
  // What follows the twelfth digit is ignored, but a blank before or among the twelve refuses the
  // text.
  for (const Case& c : {Case{"0212345678 9A", std::nullopt}, Case{"02123456789", std::nullopt},
                        Case{"02123456789G", std::nullopt}, Case{" 02123456789A", std::nullopt},
                        Case{"", std::nullopt}, Case{"02123456789a", address},
                        Case{"02123456789AFFFF", address}, Case{"02123456789A remark", address}}) {
    EXPECT_EQ(mac_from_text(c.text), c.bytes) << c.text;
  }
}

}  // namespace
}  // namespace vornax
