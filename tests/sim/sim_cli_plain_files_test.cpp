// What is planted where vornax-sim keeps the machine file, its journal and its
// lock, when it is no regular file: a FIFO (which would hang the run while it
// holds the machine's lock), a directory, a link. Each is refused at
// once, before the lock is taken, naming the file and what it is (exit code 65);
// nothing is written. A machine file too large for any machine is refused
// without reading it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "programs/vornax-sim/machine_file/machine_file.h"
#include "sim/sim_cli_process.h"
#include "tests/support/case_name.h"

namespace vornax::sim {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;
using cli::SimProcess;
using test::read_file;
using test::write_file;

constexpr int kPolls = 500;  // of 10 ms: a run that has not ended by then hangs

struct Planted {
  const char* name;
  std::function<void(const ScratchDir&)> plant;  // into a directory holding the machine file m.json
  std::string message;
};

void PrintTo(const Planted& c, std::ostream* out) { *out << c.name; }

void fifo(const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }

const std::string kNotMachine = ", not a machine file; give the name of a machine file, or a name not taken yet for a new one\n";
const std::string kJournal = ", not a regular file: vornax-sim keeps the journal of programming cycles of m.json there; remove it\n";
const std::string kLock = ", not a regular file: vornax-sim keeps the lock of m.json there; remove it\n";

const Planted kPlanted[] = {
    {"MachineFileFifo", [](const ScratchDir& d) { fifo(d / "m.json"); }, "vornax-sim: m.json is a FIFO (named pipe)" + kNotMachine},
    {"MachineFileDirectory", [](const ScratchDir& d) { fs::create_directory(d / "m.json"); },
     "vornax-sim: m.json is a directory" + kNotMachine},
    {"MachineFileLinkToAFifo",
     [](const ScratchDir& d) {
       fifo(d / "pipe");
       fs::create_symlink("pipe", d / "m.json");
     },
     "vornax-sim: m.json leads to pipe, which is a FIFO (named pipe)" + kNotMachine},
    {"JournalFifo", [](const ScratchDir& d) { fifo(d / "m.json.journal"); },
     "vornax-sim: m.json.journal is a FIFO (named pipe)" + kJournal},
    {"JournalDirectory", [](const ScratchDir& d) { fs::create_directory(d / "m.json.journal"); },
     "vornax-sim: m.json.journal is a directory" + kJournal},
    {"JournalLink", [](const ScratchDir& d) { fs::create_symlink("elsewhere", d / "m.json.journal"); },
     "vornax-sim: m.json.journal is a symbolic link" + kJournal},
    {"LockFifo", [](const ScratchDir& d) { fifo(d / "m.json.lock"); }, "vornax-sim: m.json.lock is a FIFO (named pipe)" + kLock},
    {"LockDirectory", [](const ScratchDir& d) { fs::create_directory(d / "m.json.lock"); },
     "vornax-sim: m.json.lock is a directory" + kLock},
    {"LockLink", [](const ScratchDir& d) { fs::create_symlink("elsewhere", d / "m.json.lock"); },
     "vornax-sim: m.json.lock is a symbolic link" + kLock},
};

class PlantedBesideTheMachine : public ::testing::TestWithParam<Planted> {};

TEST_P(PlantedBesideTheMachine, IsRefusedAtOnce) {
  ScratchDir dir;
  {
    SimProcess bench(dir, {"--machine=m.json", "--reset-machine"});
    ASSERT_EQ(bench.code(), 0);
  }
  const std::string machine = read_file(dir / "m.json");
  fs::remove(dir / "m.json");
  fs::remove(dir / "m.json.lock");
  GetParam().plant(dir);
  const std::string name = GetParam().name;
  if (name.rfind("MachineFile", 0) != 0) write_file(dir / "m.json", machine);

  SimProcess run(dir, {"--machine=m.json", "-nic=1", "-ww", "0x20", "0x2222"});
  for (int polls = 0; polls < kPolls && run.running(); ++polls) ::usleep(10'000);
  if (run.running()) {
    ADD_FAILURE() << "vornax-sim still runs after 5 s";
    run.signal(SIGKILL);
  }
  EXPECT_EQ(run.code(), 65);
  EXPECT_EQ(run.err(), GetParam().message);
  EXPECT_EQ(run.out(), "");
  if (name.rfind("Lock", 0) != 0) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "m.json.lock")));  // no lock was taken
  }
  if (name.rfind("MachineFile", 0) != 0) {
    EXPECT_EQ(read_file(dir / "m.json"), machine);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, PlantedBesideTheMachine, ::testing::ValuesIn(kPlanted),
                         test::CaseName{});

TEST(PlantedBesideTheMachine, AFileLargerThanAnyMachineIsNotRead) {
  ScratchDir dir;
  write_file(dir / "m.json", "{\"format\": \"" + std::string(kMaxMachineFileBytes, 'x') + "\"}");
  const auto r = cli::run_sim(dir, {"--machine=m.json"});
  EXPECT_EQ(r.code, 65);
  EXPECT_EQ(r.err, "vornax-sim: m.json: is 1048590 bytes, more than any machine file (at most 1 MiB; eight adapters "
                   "take about 30 KiB)\n");
}

}  // namespace
}  // namespace vornax::sim
