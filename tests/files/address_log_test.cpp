// Choosing the address line and writing the log text.
#include "files/address_log.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/case_name.h"

namespace vornax {
namespace {

constexpr LocalDate kDate{2024, 3, 7};

struct LogCase {
  const char* name;
  std::string address_file;
  std::string log;
  std::optional<MacBytes> address;  // the one taken, if any
};

class AddressLogText : public ::testing::TestWithParam<LogCase> {};

TEST_P(AddressLogText, TakesFirstFreeAddressAndLogsEveryLine) {
  const AddressLog log = build_address_log(GetParam().address_file, kDate);
  EXPECT_EQ(log.text, GetParam().log);
  ASSERT_EQ(log.chosen.has_value(), GetParam().address.has_value());
  if (log.chosen) {
    EXPECT_EQ(log.address, *GetParam().address);
  }
}

const MacBytes kFirst{0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE};
const MacBytes kSecond{0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEF};
// An address with a remark that makes the line one byte too long, and one of exactly the longest length.
const std::string kOverLong = "02AABBCCDDEF " + std::string(kLongestAddressLine - 12, 'r');
const std::string kAtTheLimit = "02AABBCCDDEE " + std::string(kLongestAddressLine - 13, 'r');

INSTANTIATE_TEST_SUITE_P(
    Cases, AddressLogText,
    ::testing::Values(
        LogCase{"RemarkBlankThenAddress", "Batch 7 of 12\r\n\r\n02AABBCCDDEE\r\n02AABBCCDDEF\r\n",
                "Ba\r\n\r\n02AABBCCDDEE\t3/7/2024\r\n02AABBCCDDEF\r\n", kFirst},
        LogCase{"LowerCaseWithRemark", "02aabbccddee spare\n", "02aabbccddee\t3/7/2024\r\n", kFirst},
        LogCase{"ElevenDigitsIsNoAddress", "02AABBCCDDE rest\r\n02AABBCCDDEE\r\n",
                "02AABBCCDDE\r\n02AABBCCDDEE\t3/7/2024\r\n", kFirst},
        LogCase{"SixteenDigitsLoggedWhole", "02AABBCCDDEE1234 x\r\n",
                "02AABBCCDDEE1234\t3/7/2024\r\n", kFirst},
        LogCase{"UsedLinesKeptAndSkipped", "0211111111 11/x\r\nab/cd junk\r\n02AABBCCDDEE\r\n",
                "0211111111 11/x\r\nab/cd junk\r\n02AABBCCDDEE\t3/7/2024\r\n", kFirst},
        LogCase{"LinesAfterChosenCopiedUnchanged", "02AABBCCDDEE\r\nnote here\r\n02AABBCCDDEF x\n",
                "02AABBCCDDEE\t3/7/2024\r\nnote here\r\n02AABBCCDDEF x\r\n", kFirst},
        LogCase{"AllUsedGivesExactCopyWithCrLf", "02AABBCCDDEE\t1/2/2023\r\n02AABBCCDDEF\t1/2/2023\n",
                "02AABBCCDDEE\t1/2/2023\r\n02AABBCCDDEF\t1/2/2023\r\n", std::nullopt},
        LogCase{"NoAddressAnywhere", "hello\r\nface\r\n", "\r\nface\r\n", std::nullopt},
        LogCase{"Empty", "", "", std::nullopt},
        LogCase{"LastLineWithoutLineEnd", "a/b\r\n02AABBCCDDEE", "a/b\r\n02AABBCCDDEE\t3/7/2024\r\n",
                kFirst},
        LogCase{"CtrlZEndsTheFile", "a/b\r\n\x1A" "02AABBCCDDEE\r\n", "a/b\r\n", std::nullopt},
        LogCase{"LongLineIsOneLine", std::string(79, 'x') + "02AABBCCDDEF\r\n02AABBCCDDEE\r\n",
                "\r\n02AABBCCDDEE\t3/7/2024\r\n", kFirst},
        // An address the file records as used is not taken again where it
        // stands unmarked, before or after its record.
        LogCase{"AddressRecordedUsedLaterIsSkipped",
                "02aabbccddee\r\n02AABBCCDDEE\t1/2/2023\r\n02AABBCCDDEF\r\n",
                "02aabbccddee\r\n02AABBCCDDEE\t1/2/2023\r\n02AABBCCDDEF\t3/7/2024\r\n", kSecond},
        LogCase{"AddressRecordedUsedEarlierIsSkipped", "02AABBCCDDEE\t1/2/2023\r\n02AABBCCDDEE spare\r\n",
                "02AABBCCDDEE\t1/2/2023\r\n02AABBCCDDEE\r\n", std::nullopt},
        // A line longer than any address line is no address line: never taken.
        // Before the line taken it is kept whole when it begins like an
        // address (cut, the next run would take it), else cut to its hex digits.
        LogCase{"OverLongLineNeverTakenAndKeptWhole", kOverLong + "\r\n02AABBCCDDEE\r\n" + kOverLong + "\n",
                kOverLong + "\r\n02AABBCCDDEE\t3/7/2024\r\n" + kOverLong + "\r\n", kFirst},
        LogCase{"OverLongRemarkCutToItsHexDigits",
                "02AABBCCDDE " + kOverLong + "\r\n02AABBCCDDEE\r\nzz" + kOverLong,
                "02AABBCCDDE\r\n02AABBCCDDEE\t3/7/2024\r\nzz" + kOverLong + "\r\n", kFirst},
        LogCase{"LineAtTheLimitIsAnAddressLine", kAtTheLimit + "\r\n",
                "02AABBCCDDEE\t3/7/2024\r\n", kFirst}),
    test::CaseName{});

TEST(AddressLogRuns, EachRunsLogHandsOutTheNextAddress) {
  std::string file = "; stock of addresses\r\n02AABBCCDD01\r\n02AABBCCDD02\r\n02AABBCCDD03\r\n";
  const LocalDate dates[] = {{2009, 1, 5}, {2031, 12, 31}, {2024, 6, 30}};
  for (uint8_t run = 0; run < 3; ++run) {
    const AddressLog log = build_address_log(file, dates[run]);
    ASSERT_TRUE(log.chosen);
    EXPECT_EQ(*log.chosen, run + 1u);
    EXPECT_EQ(log.address[5], run + 1);
    file = log.text;
  }
  EXPECT_EQ(file, "\r\n02AABBCCDD01\t1/5/2009\r\n02AABBCCDD02\t12/31/2031\r\n02AABBCCDD03\t6/30/2024\r\n");

  const AddressLog exhausted = build_address_log(file, kDate);
  EXPECT_FALSE(exhausted.chosen);
  EXPECT_EQ(exhausted.text, file);
}

}  // namespace
}  // namespace vornax
