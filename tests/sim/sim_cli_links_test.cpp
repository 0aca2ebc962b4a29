// vornax-sim and symbolic links, as a careless or hostile neighbour sets them
// up: a link in the temporary file's place is never written through, a
// machine file given as a link is saved in place and locked as the real
// file, and a link that leads nowhere is refused before anything is written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "programs/vornax-sim/machine_file/machine_file.h"
#include "sim/sim_cli_process.h"

namespace vornax::sim {
namespace {

namespace fs = std::filesystem;
using cli::HeldLock;
using cli::run_sim;
using test::ScratchDir;
using cli::SimProcess;
using test::read_file;
using test::write_file;

const std::vector<std::string> kWriteWord = {"-nic=2", "-ww", "0x20", "0x2222"};

std::vector<std::string> args(const std::string& machine, std::vector<std::string> rest = kWriteWord) {
  rest.insert(rest.begin(), "--machine=" + machine);
  return rest;
}

TEST(SimCliLinks, ALinkWhereTheTemporaryFileGoesIsNeverWrittenThrough) {
  ScratchDir dir;
  ASSERT_EQ(run_sim(dir, {"--machine=m.json", "--reset-machine"}).code, 0);
  write_file(dir / "precious.txt", "not a machine file\n");
  fs::create_symlink("precious.txt", dir / "m.json.tmp");
  const auto r = run_sim(dir, args("m.json"));
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(read_file(dir / "precious.txt"), "not a machine file\n");
  EXPECT_EQ(load_machine_file(dir / "m.json").adapters[1].eeprom.words[0x20], 0x2222);
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "m.json.tmp")));

  // Nor one that leads to a file not there yet.
  fs::create_symlink("planted.json", dir / "m.json.tmp");
  ASSERT_EQ(run_sim(dir, args("m.json", {"-nic=2", "-ww", "0x21", "0x2121"})).code, 0);
  EXPECT_FALSE(fs::exists(dir / "planted.json"));
}

TEST(SimCliLinks, AMachineFileGivenAsALinkIsSavedInPlaceAndLockedAsTheRealFile) {
  ScratchDir dir;
  fs::create_directory(dir / "benches");
  ASSERT_EQ(run_sim(dir, {"--machine=benches/real.json", "--reset-machine"}).code, 0);
  fs::create_symlink("benches/real.json", dir / "link.json");

  const auto r = run_sim(dir, args("link.json"));
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir / "link.json"));
  EXPECT_EQ(load_machine_file(dir / "benches/real.json").adapters[1].eeprom.words[0x20], 0x2222);
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "link.json.lock")));

  // A run through the real name holds the lock: a run through the link waits.
  HeldLock real_run(dir / "benches/real.json");
  SimProcess through_link(dir, args("link.json", {"-nic=1", "-rw", "3"}), "link");
  for (int polls = 0; polls < 6000 && through_link.running() && through_link.err().empty(); ++polls) ::usleep(10'000);
  ASSERT_TRUE(through_link.running()) << through_link.err();
  EXPECT_EQ(through_link.err(), "vornax-sim: link.json is in use by another run; waiting for it to finish\n");
  real_run.release();
  EXPECT_EQ(through_link.code(), 0);
}

TEST(SimCliLinks, ALinkThatLeadsNowhereIsABadMachineFileNotANewOne) {
  ScratchDir dir;
  fs::create_symlink("gone/m.json", dir / "dangling.json");
  fs::create_symlink("loop-b.json", dir / "loop-a.json");
  fs::create_symlink("loop-a.json", dir / "loop-b.json");
  const auto dangling = run_sim(dir, args("dangling.json"));
  EXPECT_EQ(dangling.code, 65);
  EXPECT_EQ(dangling.err, "vornax-sim: dangling.json is a symbolic link to gone/m.json, which does not exist; create "
                          "the machine file there (vornax-sim --machine=gone/m.json), or remove the link\n");
  const auto loop = run_sim(dir, args("loop-a.json"));
  EXPECT_EQ(loop.code, 65);
  EXPECT_EQ(loop.err, "vornax-sim: loop-a.json: too many levels of symbolic links; give the machine file's real name\n");
  EXPECT_EQ(dangling.out + loop.out, "");
}

}  // namespace
}  // namespace vornax::sim
