// What the run prints where a word write ended: nothing for a written word,
// the time-out or the verify message (address in two hex digits) otherwise,
// never with a line end; a configuration switch tells its word's write, then
// its checksum's.
#include "app/write_messages.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/recording_platform.h"
#include "tests/support/case_name.h"

namespace vornax {
namespace {

struct Case {
  const char* name;
  ConfigSwitch done;
  const char* printed;
};

constexpr WordWrite kWritten{0x0A, 0x0800, EepromWriteStatus::kWritten};
constexpr WordWrite kTimedOut{0x0A, 0x0800, EepromWriteStatus::kTimedOut};
constexpr WordWrite kConfigUnverified{0x0A, 0x0800, EepromWriteStatus::kVerifyFailed};
constexpr WordWrite kChecksumUnverified{0xFF, 0x1234, EepromWriteStatus::kVerifyFailed};

class WriteMessages : public testing::TestWithParam<Case> {};

TEST_P(WriteMessages, SayWhichWriteFailedAndHow) {
  test::RecordingPlatform rp;
  print_config_switch(rp.platform, GetParam().done);
  EXPECT_EQ(rp.console.output, GetParam().printed);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, WriteMessages,
    testing::Values(Case{"BothWritten", {kWritten, kWritten}, ""},
                    Case{"WordTimedOut", {kTimedOut, kWritten}, "EEPROM Command timed out."},
                    Case{"WordUnverified", {kConfigUnverified, kWritten}, "Error: Writing EEPROM addr 0A failed."},
                    Case{"BothFailed",
                         {kTimedOut, kChecksumUnverified},
                         "EEPROM Command timed out.Error: Writing EEPROM addr FF failed."}),
    test::CaseName{});

}  // namespace
}  // namespace vornax
