// One address pool shared by several stations: the lock around taking an
// address, a pool in another directory, and what a stopped station leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "files/address_file_assign.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_calendar.h"
#include "tests/support/test_console.h"
#include "tests/support/case_name.h"

namespace vornax {
namespace {

using test::TestCalendar;
using test::TestConsole;
using test::ScratchDir;

constexpr LocalDate kLogDate{2024, 3, 7};

std::string stock(int count) {
  std::string text;
  char line[32];
  for (int i = 1; i <= count; ++i) {
    std::snprintf(line, sizeof line, "02AABBCC%04X\r\n", i);
    text += line;
  }
  return text;
}

int dated_lines(const std::string& log) {
  int count = 0;
  for (size_t at = 0; (at = log.find('\t', at)) != std::string::npos; ++at) ++count;
  return count;
}

// Another station's hold on the pool: an open-file-description lock, which
// conflicts with the record lock of this process as another process's would.
class OtherStation {
 public:
  explicit OtherStation(const std::string& lock_file)
      : fd_(::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    EXPECT_EQ(::fcntl(fd_, F_OFD_SETLK, &whole), 0);
  }
  ~OtherStation() { release(); }
  OtherStation(const OtherStation&) = delete;
  OtherStation& operator=(const OtherStation&) = delete;
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

struct PoolCase {
  const char* name;
  std::string address_file;  // as the station at "station/" names it
  std::string log_written;   // where the new log goes, from the top
};

void PrintTo(const PoolCase& c, std::ostream* os) { *os << c.name; }

class PoolElsewhere : public ::testing::TestWithParam<PoolCase> {};

// The station's log name is station/eelog.dat; the pool lies in pool/.
TEST_P(PoolElsewhere, TheLogReplacesThePoolWhenTheAddressFileIsALog) {
  const PoolCase& c = GetParam();
  ScratchDir dir;
  dir.make_dir("pool");
  dir.make_dir("station");
  dir.write("pool/eelog.dat", stock(2));
  dir.write("pool/addr.txt", stock(2));
  ASSERT_EQ(::symlink("../pool/eelog.dat", dir.at("station/link.dat").c_str()), 0);
  TestCalendar calendar{kLogDate};
  TestConsole console;
  std::vector<MacBytes> taken;
  for (int run = 0; run < 2; ++run) {
    const AddressFileResult r =
        take_next_address({dir.work_dir(), calendar, console}, c.address_file, "station/eelog.dat");
    ASSERT_EQ(r.outcome, AddressFileOutcome::kDone) << r.error;
    ASSERT_TRUE(r.address);
    taken.push_back(*r.address);
  }
  const std::string log = dir.read(c.log_written);
  const bool pool_advanced = c.log_written == "pool/eelog.dat";
  // Two runs, two addresses: a pool advances; a plain address file never
  // changes, but the log beside the station records what it handed out.
  EXPECT_EQ(taken[1][5], 2);
  EXPECT_EQ(dated_lines(log), 2);
  EXPECT_EQ(dir.read("pool/addr.txt"), stock(2));
  EXPECT_TRUE(dir.exists(c.log_written + ".lock"));
  EXPECT_EQ(dir.exists("station/eelog.dat"), !pool_advanced);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PoolElsewhere,
    ::testing::Values(PoolCase{"PoolLog", "station/../pool/eelog.dat", "pool/eelog.dat"},
                      PoolCase{"PoolLogNamedInUpperCase", "station/../POOL/EELOG.DAT", "pool/eelog.dat"},
                      PoolCase{"PlainAddressFileInThePool", "pool/addr.txt", "station/eelog.dat"}),
    test::CaseName{});

// The pool's rules hold for the log whatever the case of its name on disk:
// every station naming it advances it, under one lock, and no second log
// appears beside it.
class LogNamedInOtherCase : public ::testing::TestWithParam<const char*> {};

TEST_P(LogNamedInOtherCase, IsTheLogTheStationsAdvance) {
  const std::string on_disk = GetParam();
  ScratchDir dir;
  dir.make_dir("pool");
  dir.make_dir("station");
  dir.write("pool/" + on_disk, stock(2));
  TestCalendar calendar{kLogDate};
  TestConsole console;
  for (int run = 1; run <= 2; ++run) {
    const AddressFileResult r =
        take_next_address({dir.work_dir(), calendar, console}, "station/../pool/eelog.dat", "station/eelog.dat");
    ASSERT_EQ(r.outcome, AddressFileOutcome::kDone) << r.error;
    ASSERT_TRUE(r.address);
    EXPECT_EQ((*r.address)[5], run);
  }
  EXPECT_EQ(dated_lines(dir.read("pool/" + on_disk)), 2);
  EXPECT_TRUE(dir.exists("pool/" + on_disk + ".lock"));
  EXPECT_FALSE(dir.exists("pool/eelog.dat"));
  EXPECT_FALSE(dir.exists("station/eelog.dat"));
}

INSTANTIATE_TEST_SUITE_P(Names, LogNamedInOtherCase, ::testing::Values("EELOG.DAT", "Eelog.Dat"),
                         [](const auto& info) {
                           return std::string(info.param) == "EELOG.DAT" ? "UpperCase" : "MixedCase";
                         });

// Another address file, and the station's own log lies there in other case:
// that log is read (its records kept, its addresses not taken) and replaced.
TEST(LogNamedInOtherCaseHere, IsReadAndReplacedNotJoinedByASecondLog) {
  ScratchDir dir;
  dir.write("EELOG.DAT", "02AABBCC0001\t1/2/2024\r\n");
  dir.write("addr.txt", stock(2));
  TestCalendar calendar{kLogDate};
  TestConsole console;
  const AddressFileResult r = take_next_address({dir.work_dir(), calendar, console}, "addr.txt", "eelog.dat");
  ASSERT_EQ(r.outcome, AddressFileOutcome::kDone) << r.error;
  ASSERT_TRUE(r.address);
  EXPECT_EQ((*r.address)[5], 2);
  EXPECT_EQ(dir.read("EELOG.DAT"), "02AABBCC0001\r\n02AABBCC0002\t3/7/2024\r\n02AABBCC0001\t1/2/2024\r\n");
  EXPECT_EQ(dir.names(), (std::set<std::string>{"EELOG.DAT", "EELOG.DAT.lock", "addr.txt"}));
}

// Something planted where the lock file belongs is refused, never opened
// through: a link would have the run create or lock the file it names.
struct PlantedCase {
  const char* name;
  std::function<void(const ScratchDir&)> plant;
  std::string kind;
};

class PlantedLockFile : public ::testing::TestWithParam<PlantedCase> {};

TEST_P(PlantedLockFile, IsRefusedAndNothingIsTaken) {
  const PlantedCase& c = GetParam();
  ScratchDir dir;
  dir.write("eelog.dat", stock(1));
  dir.write("kept.txt", "kept\n");
  c.plant(dir);
  const std::set<std::string> before = dir.names();
  TestCalendar calendar{kLogDate};
  TestConsole console;
  const AddressFileResult r = take_next_address({dir.work_dir(), calendar, console}, "eelog.dat", "eelog.dat");
  EXPECT_EQ(r.outcome, AddressFileOutcome::kLogNotWritable);
  EXPECT_FALSE(r.address);
  EXPECT_EQ(r.error.rfind("ERROR: Cannot lock address pool eelog.dat: its lock file eelog.dat.lock is " + c.kind +
                              ", not a plain file; programming skipped.",
                          0),
            0u)
      << r.error;
  EXPECT_EQ(r.error.back(), '\n');
  EXPECT_EQ(dir.read("eelog.dat"), stock(1));
  EXPECT_EQ(dir.read("kept.txt"), "kept\n");
  EXPECT_EQ(dir.names(), before) << "nothing created, through the link or beside it";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlantedLockFile,
    ::testing::Values(
        PlantedCase{"LinkToAFileNotThere",
                    [](const ScratchDir& d) {
                      ASSERT_EQ(::symlink(d.at("made.txt").c_str(), d.at("eelog.dat.lock").c_str()), 0);
                    },
                    "a symbolic link"},
        PlantedCase{"LinkToAFile",
                    [](const ScratchDir& d) { ASSERT_EQ(::symlink("kept.txt", d.at("eelog.dat.lock").c_str()), 0); },
                    "a symbolic link"},
        PlantedCase{"Fifo", [](const ScratchDir& d) { ASSERT_EQ(::mkfifo(d.at("eelog.dat.lock").c_str(), 0600), 0); },
                    "a FIFO (named pipe)"},
        PlantedCase{"Directory", [](const ScratchDir& d) { d.make_dir("eelog.dat.lock"); }, "a directory"}),
    test::CaseName{});

TEST(PoolElsewhereLink, ALinkNamedLikeTheLogStandsForThePoolItPointsTo) {
  ScratchDir dir;
  dir.make_dir("pool");
  dir.make_dir("station");
  dir.write("pool/eelog.dat", stock(2));
  ASSERT_EQ(::symlink("../pool/eelog.dat", dir.at("station/eelog.dat").c_str()), 0);
  TestCalendar calendar{kLogDate};
  TestConsole console;
  const AddressFileResult r =
      take_next_address({dir.work_dir(), calendar, console}, "station/eelog.dat", "station/eelog.dat");
  ASSERT_EQ(r.outcome, AddressFileOutcome::kDone) << r.error;
  EXPECT_EQ(dated_lines(dir.read("pool/eelog.dat")), 1);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.at("station/eelog.dat")));
}

// A killed station's unfinished log is neither read as the log nor left lying.
TEST(AddressPool, ALeftoverTemporaryLogIsRemovedAndNeverTaken) {
  ScratchDir dir;
  dir.write("eelog.dat", stock(2));
  dir.write(".eelog.dat.4242.tmp", "02AABBCC0001\t1/1/2024\r\n");
  dir.write(".eelog.dat.77.3.tmp", "");  // as an older build named them
  TestConsole console;
  TestCalendar calendar{kLogDate};
  const AddressFileResult r = take_next_address({dir.work_dir(), calendar, console}, "EELOG.DAT", "eelog.dat");
  ASSERT_EQ(r.outcome, AddressFileOutcome::kDone) << r.error;
  ASSERT_TRUE(r.address);
  EXPECT_EQ((*r.address)[5], 1);
  EXPECT_EQ(dir.names(), (std::set<std::string>{"eelog.dat", "eelog.dat.lock"}));
  EXPECT_NE(console.notes.find("vornax: removed .eelog.dat.4242.tmp, the unfinished log of a station that was "
                               "stopped\n"),
            std::string::npos)
      << console.notes;
  EXPECT_EQ(console.output, "") << "a note, not the utility's output";
}

TEST(AddressPool, AStationHoldingThePoolTooLongEndsTheWaitWithAnError) {
  ScratchDir dir;
  dir.write("eelog.dat", stock(1));
  OtherStation other(dir.at("eelog.dat.lock"));
  TestConsole console;
  TestCalendar calendar{kLogDate};
  const PoolAccess pool{dir.work_dir(), calendar, console, std::chrono::milliseconds(200)};
  const auto start = std::chrono::steady_clock::now();
  const AddressFileResult r = take_next_address(pool, "eelog.dat", "eelog.dat");
  EXPECT_GE(std::chrono::steady_clock::now() - start, pool.lock_wait);
  EXPECT_EQ(r.outcome, AddressFileOutcome::kLogNotWritable);
  EXPECT_FALSE(r.address);
  EXPECT_EQ(r.error.rfind("ERROR: Address pool eelog.dat stayed locked by another station for more than 0.2 s; "
                          "programming skipped.",
                          0),
            0u)
      << r.error;
  EXPECT_EQ(r.error.back(), '\n');
  EXPECT_EQ(console.notes,
            "vornax: eelog.dat.lock is held by another station taking an address; waiting up to 0.2 s\n");
  EXPECT_EQ(dir.read("eelog.dat"), stock(1));
}

TEST(AddressPool, AStationWaitsForThePoolAndThenTakesTheNextAddress) {
  ScratchDir dir;
  dir.write("eelog.dat", stock(1));
  OtherStation other(dir.at("eelog.dat.lock"));
  std::thread finish_other([&other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    other.release();
  });
  TestConsole console;
  TestCalendar calendar{kLogDate};
  const AddressFileResult r = take_next_address({dir.work_dir(), calendar, console}, "eelog.dat", "eelog.dat");
  finish_other.join();
  ASSERT_EQ(r.outcome, AddressFileOutcome::kDone) << r.error;
  EXPECT_TRUE(r.address);
  EXPECT_NE(console.notes.find("waiting"), std::string::npos);
}

// Record locks belong to the process, so threads of one process taking
// addresses at once must be kept apart by other means.
TEST(AddressPool, ThreadsOfOneProcessNeverTakeTheSameAddress) {
  constexpr int kThreads = 4;
  constexpr int kTakesEach = 10;
  ScratchDir dir;
  dir.write("eelog.dat", stock(kThreads * kTakesEach));
  std::mutex guard;
  std::set<int> taken;
  int takes = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      TestCalendar calendar{kLogDate};
      TestConsole console;
      for (int i = 0; i < kTakesEach; ++i) {
        const AddressFileResult r = take_next_address({dir.work_dir(), calendar, console}, "eelog.dat", "eelog.dat");
        const std::lock_guard<std::mutex> hold(guard);
        if (r.address) taken.insert((*r.address)[4] << 8 | (*r.address)[5]);
        ++takes;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(takes, kThreads * kTakesEach);
  EXPECT_EQ(taken.size(), static_cast<size_t>(kThreads * kTakesEach));
  EXPECT_EQ(dated_lines(dir.read("eelog.dat")), kThreads * kTakesEach);
}

}  // namespace
}  // namespace vornax
