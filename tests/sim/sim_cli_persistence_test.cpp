// vornax-sim's EEPROMs behave like non-volatile memory across processes: a
// run killed in the middle of programming an image leaves exactly the words
// whose cycles completed, and runs on one machine file take turns.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "platform/sim/default_machine.h"
#include "platform/sim/durable_write.h"
#include "platform/sim/machine_file.h"
#include "sim/sim_cli_process.h"

namespace vornax::sim {
namespace {

using cli::run_sim;
using cli::Scratch;
using cli::SimProcess;
using cli::slurp;
using cli::spill;

constexpr uint16_t kErased = 0xFFFF;
constexpr int kFirstImageWord = 3;  // words 0-2 are the MAC address
constexpr int kAdapter1Words = 256;

// Image word k is 0x1000 + k: unlike every word of the bench and unlike an
// erased word.
std::string image_text() {
  std::string text = "; every word differs from the bench's\r\n";
  char word[8];
  for (int k = 0; k < kAdapter1Words; ++k) {
    std::snprintf(word, sizeof word, "%04X%s", 0x1000 + k, k % 8 == 7 ? "\r\n" : " ");
    text += word;
  }
  return text;
}

uint16_t image_word(int k) { return static_cast<uint16_t>(0x1000 + k); }

TEST(SimCliPersistence, AKilledRunLeavesExactlyTheWordsWhoseCyclesCompleted) {
  // Each word is one erase cycle and one write cycle, from word 3 upward; the
  // 506th cycle completes the last image word, before the checksum step.
  for (uint64_t cycles : {1, 2, 101, 506}) {
    SCOPED_TRACE("killed after cycle " + std::to_string(cycles));
    Scratch dir;
    spill(dir / "image.txt", image_text());
    ASSERT_EQ(run_sim(dir, {"--machine=m.json", "--reset-machine"}).code, 0);

    const auto r = run_sim(dir, {"--machine=m.json", "--kill-after-cycles=" + std::to_string(cycles), "-d", "image.txt",
                                 "-nic=1"});
    ASSERT_EQ(r.code, -SIGKILL) << r.out << r.err;

    MachineConfig expected = default_machine();
    std::vector<uint16_t>& words = expected.adapters[0].eeprom.words;
    const int done = static_cast<int>(cycles / 2);
    for (int k = kFirstImageWord; k < kFirstImageWord + done; ++k) words[static_cast<size_t>(k)] = image_word(k);
    if (cycles % 2 == 1) words[static_cast<size_t>(kFirstImageWord + done)] = kErased;  // erased, not yet written

    // The file loads, and holds that and nothing else changed.
    const MachineConfig on_disk = load_machine_file(dir / "m.json");
    EXPECT_EQ(machine_to_json_text(on_disk), machine_to_json_text(expected));
  }
}

TEST(SimCliPersistence, ACompletedRunLeavesTheImageTheAddressAndARightChecksum) {
  Scratch dir;
  spill(dir / "image.txt", image_text());
  spill(dir / "addresses.txt", "025A3C7E5702\r\n");
  ASSERT_EQ(run_sim(dir, {"--machine=m.json", "--reset-machine"}).code, 0);
  const auto r = run_sim(dir, {"--machine=m.json", "image.txt", "addresses.txt", "-nic=1"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;

  const std::vector<uint16_t> words = load_machine_file(dir / "m.json").adapters[0].eeprom.words;
  ASSERT_EQ(words.size(), 256u);
  EXPECT_EQ(words[0], 0x5A02);
  EXPECT_EQ(words[1], 0x7E3C);
  EXPECT_EQ(words[2], 0x0257);
  for (int k = kFirstImageWord; k < kAdapter1Words - 1; ++k) EXPECT_EQ(words[static_cast<size_t>(k)], image_word(k));
  EXPECT_EQ(words.back(), eeprom_image_checksum(words));
  EXPECT_FALSE(std::filesystem::exists(temporary_name(dir / "m.json")));
}

// Holds the machine file's lock the way a run does.
class HeldLock {
 public:
  explicit HeldLock(const std::string& machine_file) : fd_(::open((machine_file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    EXPECT_EQ(::flock(fd_, LOCK_EX), 0);
  }
  ~HeldLock() { release(); }
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

TEST(SimCliPersistence, ASecondRunWaitsForTheLockAndThenSeesTheFirstRunsWork) {
  Scratch dir;
  const std::string file = dir / "m.json";
  ASSERT_EQ(run_sim(dir, {"--machine=m.json", "--reset-machine"}).code, 0);
  const std::string before = slurp(file);

  HeldLock first_run(file);
  SimProcess second(dir, {"--machine=m.json", "-nic=2", "-ww", "0x20", "0x2222"}, "second");
  // It says it waits, and it does: no output, no change to the file.
  for (int polls = 0; polls < 6000 && second.running() && second.err().find("waiting") == std::string::npos; ++polls)
    ::usleep(10'000);
  ASSERT_TRUE(second.running()) << second.err();
  EXPECT_EQ(second.err(), "vornax-sim: m.json is in use by another run; waiting for it to finish\n");
  EXPECT_EQ(second.out(), "");
  EXPECT_EQ(slurp(file), before);

  // What the first run leaves is what the second one starts from.
  MachineConfig left = load_machine_file(file);
  left.adapters[0].eeprom.words[0x21] = 0x1111;
  write_file_durably(file, machine_to_json_text(left));
  first_run.release();

  EXPECT_EQ(second.code(), 0) << second.out();
  const MachineConfig after = load_machine_file(file);
  EXPECT_EQ(after.adapters[0].eeprom.words[0x21], 0x1111);
  EXPECT_EQ(after.adapters[1].eeprom.words[0x20], 0x2222);
}

TEST(SimCliPersistence, TwoRunsAtOnceBothLandInTheMachineFile) {
  Scratch dir;
  ASSERT_EQ(run_sim(dir, {"--machine=m.json", "--reset-machine"}).code, 0);
  {
    SimProcess a(dir, {"--machine=m.json", "-nic=1", "-ww", "0x30", "0x3333"}, "a");
    SimProcess b(dir, {"--machine=m.json", "-nic=2", "-sb", "0x0A", "0x0020"}, "b");
    EXPECT_EQ(a.code(), 0) << a.err();
    EXPECT_EQ(b.code(), 0) << b.err();
  }
  const MachineConfig after = load_machine_file(dir / "m.json");
  EXPECT_EQ(after.adapters[0].eeprom.words[0x30], 0x3333);
  EXPECT_EQ(after.adapters[1].eeprom.words[0x0A], 0x4A20);
  for (const AdapterConfig& a : after.adapters) EXPECT_EQ(a.eeprom.words.back(), eeprom_image_checksum(a.eeprom.words));
}

}  // namespace
}  // namespace vornax::sim
