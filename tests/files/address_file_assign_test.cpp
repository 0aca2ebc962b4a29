// The address file operation on real files: the log is secured before
// anything is programmed, replaced afterwards, and may be its own address file.
#include "files/address_file_assign.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "files/file_size_limit.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_calendar.h"
#include "tests/support/test_console.h"
#include "tests/support/case_name.h"

namespace vornax {
namespace {

using test::ScratchDir;

constexpr LocalDate kLogDate{2024, 3, 7};

class AddressFileAssign : public ::testing::Test {
 protected:
  AddressFileResult run(const std::string& address_name, const std::string& log_name = "eelog.dat") {
    return assign_from_address_file({dir.work_dir(), calendar, console}, address_name, log_name,
                                    [this](const MacBytes& bytes) { programmed.push_back(bytes); });
  }

  ScratchDir dir;
  test::TestCalendar calendar{kLogDate};
  test::TestConsole console;
  std::vector<MacBytes> programmed;
};

TEST_F(AddressFileAssign, ProgramsTheAddressAndReplacesTheLog) {
  dir.write("addr.txt", "remark\r\n02aabbccddee\r\n");
  dir.write("eelog.dat", "old log\r\n");
  const AddressFileResult result = run("ADDR.TXT");
  EXPECT_EQ(result.outcome, AddressFileOutcome::kDone);
  EXPECT_TRUE(result.programmed);
  EXPECT_EQ(programmed, (std::vector<MacBytes>{{0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE}}));
  EXPECT_EQ(dir.read("eelog.dat"), "\r\n02aabbccddee\t3/7/2024\r\n");
  EXPECT_EQ(dir.read("addr.txt"), "remark\r\n02aabbccddee\r\n");  // never changed
  EXPECT_EQ(dir.names(), (std::set<std::string>{"addr.txt", "eelog.dat", "eelog.dat.lock"}));
}

TEST_F(AddressFileAssign, LogAsItsOwnAddressFileHandsOutOneAddressPerRun) {
  const std::string stock = "02AABBCCDD01\r\n02AABBCCDD02\r\n";
  dir.write("eelog.dat", stock);
  for (int run_number = 0; run_number < 3; ++run_number) {
    EXPECT_EQ(run("eelog.dat").outcome, AddressFileOutcome::kDone);
  }
  ASSERT_EQ(programmed.size(), 2u);  // the third run finds every line used
  EXPECT_EQ(programmed[0][5], 0x01);
  EXPECT_EQ(programmed[1][5], 0x02);
  EXPECT_EQ(dir.read("eelog.dat"), "02AABBCCDD01\t3/7/2024\r\n02AABBCCDD02\t3/7/2024\r\n");
  EXPECT_EQ(calendar.asked, 2);  // the date is read only when a line is taken
}

TEST_F(AddressFileAssign, MissingAddressFileTouchesNothing) {
  dir.write("eelog.dat", "old log\r\n");
  const AddressFileResult result = run("none.txt");
  EXPECT_EQ(result.outcome, AddressFileOutcome::kCannotOpen);
  EXPECT_TRUE(programmed.empty());
  EXPECT_EQ(dir.read("eelog.dat"), "old log\r\n");
}

// The log cannot be written: nothing may be programmed, and no temporary file stays.
TEST_F(AddressFileAssign, UnwritableLogProgramsNothing) {
  dir.write("addr.txt", "02AABBCCDDEE\r\n");
  dir.write("plain", "");
  dir.make_dir("eelog.dat");
  struct Case {
    const char* log_name;
    int error;
  };
  for (const Case& c : {Case{"plain/eelog.dat", ENOTDIR},  // parent is no directory
                        Case{"eelog.dat", EISDIR}}) {       // the log's name is a directory
    const AddressFileResult result = run("addr.txt", c.log_name);
    EXPECT_EQ(result.outcome, AddressFileOutcome::kLogNotWritable) << c.log_name;
    EXPECT_FALSE(result.programmed);
    EXPECT_EQ(result.error.rfind("ERROR: ", 0), 0u) << result.error;
    EXPECT_NE(result.error.find("eelog.dat"), std::string::npos) << result.error;
    EXPECT_NE(result.error.find(std::strerror(c.error)), std::string::npos) << result.error;
    EXPECT_EQ(result.error.back(), '\n');
  }
  EXPECT_TRUE(programmed.empty());
  EXPECT_EQ(dir.names(), (std::set<std::string>{"addr.txt", "plain", "eelog.dat", "eelog.dat.lock"}));
}

TEST_F(AddressFileAssign, LogWriteFailingPartWayProgramsNothing) {
  std::string stock;
  for (int i = 0; i < 200; ++i) stock += "02AABBCCDD00\t1/2/2023 used\r\n";
  stock += "02AABBCCDDEE\r\n";
  dir.write("addr.txt", stock);
  dir.write("eelog.dat", "old log\r\n");
  AddressFileResult result;
  {
    test::FileSizeLimit limit(1024);  // the new log is about 6 KiB
    result = run("addr.txt");
  }
  EXPECT_EQ(result.outcome, AddressFileOutcome::kLogNotWritable);
  EXPECT_NE(result.error.find(std::strerror(EFBIG)), std::string::npos) << result.error;
  EXPECT_TRUE(programmed.empty());
  EXPECT_EQ(dir.read("eelog.dat"), "old log\r\n");
  EXPECT_EQ(dir.names(), (std::set<std::string>{"addr.txt", "eelog.dat", "eelog.dat.lock"}));
}

// The dated log is in place before the address is programmed, so a run that
// dies while programming can never hand the same address out again.
TEST_F(AddressFileAssign, LogIsInPlaceBeforeTheAddressIsProgrammed) {
  dir.write("addr.txt", "02aabbccddee\r\n02aabbccddef\r\n");
  dir.write("eelog.dat", "old log\r\n");
  std::string log_while_programming;
  const AddressFileResult result = assign_from_address_file(
      {dir.work_dir(), calendar, console}, "addr.txt", "eelog.dat", [&](const MacBytes& bytes) {
        programmed.push_back(bytes);
        log_while_programming = dir.read("eelog.dat");
      });
  EXPECT_EQ(result.outcome, AddressFileOutcome::kDone);
  ASSERT_EQ(programmed.size(), 1u);
  EXPECT_EQ(log_while_programming, "02aabbccddee\t3/7/2024\r\n02aabbccddef\r\n");
  EXPECT_EQ(dir.names(), (std::set<std::string>{"addr.txt", "eelog.dat", "eelog.dat.lock"}));
}

// Runs one after another, each naming an address file: no address goes out
// twice, whichever file a run names, and the log loses no record of an
// address handed out. (Each run used to write the log afresh from the file
// it named: the same file twice gave its first address twice, and a run
// from another file dropped the older records.)
struct RunsCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> runs;              // the address file each run names
  std::vector<std::optional<uint8_t>> taken;  // the last byte of each run's address
  std::string log;                            // eelog.dat after the last run
};

class RunsOneAfterAnother : public ::testing::TestWithParam<RunsCase> {};

TEST_P(RunsOneAfterAnother, HandOutNoAddressTwiceAndKeepEveryRecord) {
  const RunsCase& c = GetParam();
  ScratchDir dir;
  test::TestCalendar calendar{kLogDate};
  test::TestConsole console;
  for (const auto& [name, text] : c.files) dir.write(name, text);
  for (size_t r = 0; r < c.runs.size(); ++r) {
    const AddressFileResult result = take_next_address({dir.work_dir(), calendar, console}, c.runs[r], "eelog.dat");
    ASSERT_EQ(result.outcome, AddressFileOutcome::kDone) << result.error;
    EXPECT_EQ(result.address.has_value(), c.taken[r].has_value()) << "run " << r + 1;
    if (result.address && c.taken[r]) {
      EXPECT_EQ((*result.address)[5], *c.taken[r]) << "run " << r + 1;
    }
  }
  EXPECT_EQ(dir.read("eelog.dat"), c.log);
  for (const auto& [name, text] : c.files) {
    if (name != "eelog.dat") {
      EXPECT_EQ(dir.read(name), text) << name << " changed";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunsOneAfterAnother,
    ::testing::Values(
        RunsCase{"SameAddressFileTwiceThenTheLog",
                 {{"addr.txt", "remark\r\n02AABBCCDD01\r\n02AABBCCDD02\r\n"}},
                 {"addr.txt", "addr.txt", "eelog.dat"},
                 {0x01, 0x02, std::nullopt},
                 "\r\n02AABBCCDD01\r\n02AABBCCDD02\t3/7/2024\r\n02AABBCCDD01\t3/7/2024\r\n"},
        RunsCase{"AnotherAddressFile",
                 {{"a.txt", "02AABBCCDD01\r\n"}, {"b.txt", "02AABBCCEE01\r\n02AABBCCEE02\r\n"}},
                 {"a.txt", "b.txt"},
                 {0x01, 0x01},
                 "02AABBCCEE01\t3/7/2024\r\n02AABBCCEE02\r\n02AABBCCDD01\t3/7/2024\r\n"},
        RunsCase{"AnotherFileHoldingAnAddressHandedOut",
                 {{"a.txt", "02AABBCCDD01\r\n"}, {"b.txt", "02aabbccdd01 spare\r\n02AABBCCDD02\r\n"}},
                 {"a.txt", "b.txt"},
                 {0x01, 0x02},
                 "02aabbccdd01\r\n02AABBCCDD02\t3/7/2024\r\n02AABBCCDD01\t3/7/2024\r\n"},
        RunsCase{"UsedLinesOfTheAddressFileKeptOnce",
                 {{"a.txt", "02AABBCCDD00\t1/2/2023\r\n02AABBCCDD01\r\n"}},
                 {"a.txt", "a.txt", "a.txt"},
                 {0x01, std::nullopt, std::nullopt},
                 "02AABBCCDD00\t1/2/2023\r\n02AABBCCDD01\r\n02AABBCCDD01\t3/7/2024\r\n"}),
    test::CaseName{});

}  // namespace
}  // namespace vornax
