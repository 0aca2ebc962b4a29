// Stations of a production line sharing one address pool: many vornax-sim
// processes at once, each with its own machine file, all taking addresses
// from one eelog.dat in one directory, some of them killed while they hold
// the pool's lock. No address may go to two boards and no log update may be
// lost.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "sim/sim_cli_process.h"

namespace vornax::sim {
namespace {

using test::ScratchDir;
using cli::SimProcess;
using test::read_file;
using test::write_file;

constexpr const char* kUpdated = "Eeprom MAC Address updated to ";
constexpr size_t kMacDigits = 12;

std::string pool_of(int count) {
  std::string text = "; line 3 pool\r\n";
  char line[32];
  for (int i = 1; i <= count; ++i) {
    std::snprintf(line, sizeof line, "025A3C10%04X\r\n", i);
    text += line;
  }
  return text;
}

// The addresses the log marks as taken (a tab and the date follow them).
std::multiset<std::string> dated_in(const std::string& log) {
  std::multiset<std::string> dated;
  for (size_t tab = 0; (tab = log.find('\t', tab)) != std::string::npos; ++tab) {
    const size_t start = log.rfind('\n', tab) + 1;  // npos + 1 is 0: the first line
    dated.insert(log.substr(start, tab - start));
  }
  return dated;
}

std::string programmed_in(const std::string& out) {
  const size_t at = out.find(kUpdated);
  return at == std::string::npos ? "" : out.substr(at + std::char_traits<char>::length(kUpdated), kMacDigits);
}

bool leftover_temp_logs(const ScratchDir& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.path().filename().string().rfind(".eelog.dat.", 0) == 0) return true;
  }
  return false;
}

// One run of a station; `kill_step` empty: a normal run.
struct StationRun {
  int station;
  std::string kill_step;
};

struct Outcome {
  StationRun run;
  int code;
  std::string out, err;
};

// Where the stations run and what they ask for: by default, in the pool's
// own directory, the next address of eelog.dat.
struct StationSetup {
  std::string subdir;
  std::vector<std::string> utility_args = {"-a", "eelog.dat", "-nic=1"};
};

// Runs the stations at once, each its runs one after another, from one
// thread (no fork from a threaded process); returns every run's outcome.
std::vector<Outcome> run_stations(const ScratchDir& dir, const std::vector<std::vector<StationRun>>& plans,
                                  const StationSetup& setup = {}) {
  struct Station {
    size_t next = 0;
    std::unique_ptr<SimProcess> process;
  };
  std::vector<Station> stations(plans.size());
  std::vector<Outcome> outcomes;
  for (bool busy = true; busy;) {
    busy = false;
    for (size_t s = 0; s < plans.size(); ++s) {
      Station& st = stations[s];
      if (st.process && !st.process->running()) {
        const StationRun& run = plans[s][st.next++];
        outcomes.push_back({run, st.process->code(), st.process->out(), st.process->err()});
        st.process.reset();
      }
      if (!st.process && st.next < plans[s].size()) {
        const StationRun& run = plans[s][st.next];
        std::vector<std::string> args = {"--machine=station" + std::to_string(s) + ".json", "--date=2026-12-16"};
        if (!run.kill_step.empty()) args.push_back("--kill-in-address-step=" + run.kill_step);
        for (const std::string& a : setup.utility_args) args.push_back(a);
        st.process = std::make_unique<SimProcess>(dir, args, "station" + std::to_string(s), setup.subdir);
      }
      busy = busy || st.process != nullptr;
    }
    if (busy) ::usleep(1000);
  }
  return outcomes;
}

TEST(SharedPool, StationsAtOnceGiveEveryBoardItsOwnAddressAndLogEachOnce) {
  constexpr int kStations = 8;
  constexpr int kRounds = 4;
  ScratchDir dir;
  write_file(dir / "eelog.dat", pool_of(kStations * kRounds + 2));
  std::vector<std::vector<StationRun>> plans(kStations);
  for (int s = 0; s < kStations; ++s) plans[s].assign(kRounds, StationRun{s, ""});

  std::set<std::string> programmed;
  for (const Outcome& o : run_stations(dir, plans)) {
    ASSERT_EQ(o.code, 0) << "station " << o.run.station << ": " << o.out << o.err;
    const std::string address = programmed_in(o.out);
    EXPECT_TRUE(programmed.insert(address).second) << address << " went to two boards";
  }
  EXPECT_EQ(programmed.size(), size_t{kStations * kRounds});
  const std::multiset<std::string> dated = dated_in(read_file(dir / "eelog.dat"));
  EXPECT_EQ(dated, std::multiset<std::string>(programmed.begin(), programmed.end()));
  EXPECT_FALSE(leftover_temp_logs(dir));
}

// The pool named as eelog.dat from another directory while its file bears the
// name in other letter case: the stations still take it in turn and advance
// it, and no station writes a log of its own beside it.
class PoolNamedInOtherCase : public ::testing::TestWithParam<const char*> {};

TEST_P(PoolNamedInOtherCase, StationsAdvanceItAndNoAddressGoesTwice) {
  constexpr int kStations = 4;
  constexpr int kRounds = 3;
  const std::string on_disk = GetParam();
  ScratchDir dir;
  std::filesystem::create_directory(dir / "pool");
  std::filesystem::create_directory(dir / "line");
  write_file(dir / "pool" / on_disk, pool_of(kStations * kRounds + 2));
  std::vector<std::vector<StationRun>> plans(kStations);
  for (int s = 0; s < kStations; ++s) plans[s].assign(kRounds, StationRun{s, ""});

  std::set<std::string> programmed;
  for (const Outcome& o : run_stations(dir, plans, {"line", {"-a", "../pool/eelog.dat", "-nic=1"}})) {
    ASSERT_EQ(o.code, 0) << "station " << o.run.station << ": " << o.out << o.err;
    const std::string address = programmed_in(o.out);
    EXPECT_TRUE(programmed.insert(address).second) << address << " went to two boards";
  }
  EXPECT_EQ(programmed.size(), size_t{kStations * kRounds});
  const std::multiset<std::string> dated = dated_in(read_file(dir / "pool" / on_disk));
  EXPECT_EQ(dated, std::multiset<std::string>(programmed.begin(), programmed.end()));
  EXPECT_FALSE(std::filesystem::exists(dir / "line" / "eelog.dat"));
  EXPECT_FALSE(std::filesystem::exists(dir / "pool" / "eelog.dat"));
}

INSTANTIATE_TEST_SUITE_P(Names, PoolNamedInOtherCase, ::testing::Values("EELOG.DAT", "Eelog.Dat"),
                         [](const auto& info) {
                           return std::string(info.param) == "EELOG.DAT" ? "UpperCase" : "MixedCase";
                         });

// Stations killed at random points while they hold the pool's lock: the
// others go on at once (the kernel drops a dead station's lock), an address
// logged by a killed station is lost but never programmed elsewhere, and
// the log loses no update.
TEST(SharedPool, StationsKilledWhileHoldingThePoolLeaveNoAddressTwice) {
  constexpr int kStations = 4;
  constexpr int kRounds = 6;
  const char* const kSteps[] = {"locked", "log-written", "log-replaced", "log-durable"};
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);

  ScratchDir dir;
  write_file(dir / "eelog.dat", pool_of(kStations * kRounds + 2));
  std::vector<std::vector<StationRun>> plans(kStations);
  for (int s = 0; s < kStations; ++s) {
    for (int r = 0; r < kRounds; ++r) {
      const bool kill = random() % 3 == 0;
      plans[s].push_back({s, kill ? kSteps[random() % std::size(kSteps)] : ""});
    }
  }
  std::vector<Outcome> outcomes = run_stations(dir, plans);
  // A last normal run, once every station has ended, clears what the killed
  // ones left (the next holder of the lock removes a dead station's temporary log).
  for (Outcome& o : run_stations(dir, {{StationRun{0, ""}}})) outcomes.push_back(std::move(o));

  std::set<std::string> programmed;
  size_t logged_by_killed = 0;
  std::map<std::string, int> kills;
  for (const Outcome& o : outcomes) {
    if (!o.run.kill_step.empty()) {
      ASSERT_EQ(o.code, -SIGKILL) << o.run.kill_step << ": " << o.out << o.err;
      EXPECT_EQ(programmed_in(o.out), "");
      ++kills[o.run.kill_step];
      if (o.run.kill_step == "log-replaced" || o.run.kill_step == "log-durable") ++logged_by_killed;
      continue;
    }
    ASSERT_EQ(o.code, 0) << "station " << o.run.station << ": " << o.out << o.err;
    const std::string address = programmed_in(o.out);
    EXPECT_TRUE(programmed.insert(address).second) << address << " went to two boards";
  }
  const std::multiset<std::string> dated = dated_in(read_file(dir / "eelog.dat"));
  EXPECT_EQ(dated.size(), programmed.size() + logged_by_killed) << "a log update was lost";
  for (const std::string& address : programmed) EXPECT_EQ(dated.count(address), 1u) << address;
  EXPECT_FALSE(leftover_temp_logs(dir));
  ::testing::Test::RecordProperty("kills", ::testing::PrintToString(kills));
}

}  // namespace
}  // namespace vornax::sim
