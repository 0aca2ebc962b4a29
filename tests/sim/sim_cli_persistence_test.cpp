// vornax-sim's EEPROMs behave like non-volatile memory across processes: a
// run killed in the middle of programming an image leaves exactly the words
// whose cycles completed, and runs on one machine file take turns.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <string_view>

#include "sim/default_machine.h"
#include "programs/vornax-sim/machine_file/durable_write.h"
#include "programs/vornax-sim/machine_file/machine_file.h"
#include "programs/vornax-sim/machine_file/machine_journal.h"
#include "sim/sim_cli_process.h"
#include "tests/support/sample_machines.h"

namespace vornax::sim {
namespace {

using cli::run_sim;
using cli::HeldLock;
using test::counting_image_text;
using test::ScratchDir;
using cli::SimProcess;
using test::read_file;
using test::write_file;

constexpr uint16_t kErased = 0xFFFF;
constexpr int kFirstImageWord = 3;  // words 0-2 are the MAC address
constexpr int kAdapter1Words = 256;

// Image word k is 0x1000 + k: unlike every word of the bench and unlike an
// erased word.
constexpr uint16_t kFirstImageValue = 0x1000;
uint16_t image_word(int k) { return static_cast<uint16_t>(kFirstImageValue + k); }
std::string image_text() {
  return counting_image_text(kAdapter1Words, kFirstImageValue, "every word differs from the bench's");
}

// The bench after the first `cycles` cycles of programming image.txt into adapter 1.
MachineConfig bench_after(uint64_t cycles) {
  MachineConfig expected = default_machine();
  std::vector<uint16_t>& words = expected.adapters[0].eeprom.words;
  const int done = static_cast<int>(cycles / 2);
  for (int k = kFirstImageWord; k < kFirstImageWord + done; ++k) words[static_cast<size_t>(k)] = image_word(k);
  if (cycles % 2 == 1) words[static_cast<size_t>(kFirstImageWord + done)] = kErased;  // erased, not yet written
  return expected;
}

// A run of image.txt into adapter 1 on a fresh bench in m.json, killed after `cycles` cycles.
void run_killed_after(const ScratchDir& dir, uint64_t cycles) {
  write_file(dir / "image.txt", image_text());
  ASSERT_EQ(run_sim(dir, {"--machine=m.json", "--reset-machine"}).code, 0);
  const auto r = run_sim(dir, {"--machine=m.json", "--kill-after-cycles=" + std::to_string(cycles), "-d", "image.txt",
                               "-nic=1"});
  ASSERT_EQ(r.code, -SIGKILL) << r.out << r.err;
}

TEST(SimCliPersistence, AKilledRunLeavesExactlyTheWordsWhoseCyclesCompleted) {
  // Each word is one erase cycle and one write cycle, from word 3 upward; the
  // 506th cycle completes the last image word, before the checksum step.
  for (uint64_t cycles : {1, 2, 101, 506}) {
    SCOPED_TRACE("killed after cycle " + std::to_string(cycles));
    ScratchDir dir;
    run_killed_after(dir, cycles);
    if (HasFatalFailure()) return;
    const MachineConfig expected = bench_after(cycles);

    // The file loads, and holds that and nothing else changed.
    const MachineConfig on_disk = load_machine_file(dir / "m.json");
    EXPECT_EQ(machine_to_json_text(on_disk), machine_to_json_text(expected));
  }
}

TEST(SimCliPersistence, ACompletedRunLeavesTheImageTheAddressAndARightChecksum) {
  ScratchDir dir;
  write_file(dir / "image.txt", image_text());
  write_file(dir / "addresses.txt", "025A3C7E5702\r\n");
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

// The journal a killed run leaves: a torn last line (a crash inside the
// write) never counts and is cut off before the next run appends to it.
TEST(SimCliPersistence, ATornLastJournalLineIsNotCountedAndTheNextRunCarriesOn) {
  ScratchDir dir;
  run_killed_after(dir, 3);
  ASSERT_FALSE(HasFatalFailure());
  const std::string journal = read_file(dir / "m.json.journal");
  write_file(dir / "m.json.journal", journal + "0 5 10");  // the fourth cycle's line, torn
  EXPECT_EQ(machine_to_json_text(load_machine_file(dir / "m.json")), machine_to_json_text(bench_after(3)));

  const auto next = run_sim(dir, {"--machine=m.json", "-nic=2", "-ww", "0x20", "0x2222"});
  ASSERT_EQ(next.code, 0) << next.err;
  const MachineConfig after = load_machine_file(dir / "m.json");
  EXPECT_EQ(after.adapters[0].eeprom.words, bench_after(3).adapters[0].eeprom.words);
  EXPECT_EQ(after.adapters[1].eeprom.words[0x20], 0x2222);
  EXPECT_FALSE(std::filesystem::exists(dir / "m.json.journal"));  // folded into the file
}

// The journal's first line names the machine file's text by its size and its
// 64-bit FNV-1a hash (a stated function: the same in every build).
TEST(SimCliPersistence, TheJournalNamesTheTextItContinuesByItsFnv1aHash) {
  EXPECT_EQ(journal_base(""), "0:cbf29ce484222325");
  EXPECT_EQ(journal_base("foobar"), "6:85944171f73967e8");
  ScratchDir dir;
  run_killed_after(dir, 3);
  ASSERT_FALSE(HasFatalFailure());
  const std::string journal = read_file(dir / "m.json.journal");
  EXPECT_EQ(journal.substr(0, journal.find('\n')),
            "vornax-machine-journal 2 base=" + journal_base(read_file(dir / "m.json")));
}

// The journal as an older vornax-sim wrote it: format 1, the text named by std::hash.
void as_format_1(const ScratchDir& d, std::string_view text) {
  const std::string journal = read_file(d / "m.json.journal");
  char base[48];
  std::snprintf(base, sizeof base, "%zu:%016zx", text.size(), std::hash<std::string_view>{}(text));
  write_file(d / "m.json.journal", std::string("vornax-machine-journal 1 base=") + base + journal.substr(journal.find('\n')));
}

// A journal that cannot be trusted stops the run before anything changes,
// with the line and what to do; one a finished run left behind is harmless,
// and one an older vornax-sim left is carried on.
TEST(SimCliPersistence, AJournalThatDoesNotFitTheMachineFileIsRefusedAndAFoldedOneIsDropped) {
  struct Case {
    const char* what;
    std::function<void(const ScratchDir&)> change;
    const char* message;  // empty: the run goes ahead
  };
  const std::vector<Case> cases = {
      {"a damaged line in the middle",
       [](const ScratchDir& d) { write_file(d / "m.json.journal", read_file(d / "m.json.journal") + "zz\n0 5 10\n"); },
       "vornax-sim: m.json: m.json.journal line 5: not a programming cycle (adapter, address and word in hex)"},
      {"an adapter the machine lacks",
       [](const ScratchDir& d) { write_file(d / "m.json.journal", read_file(d / "m.json.journal") + "7 5 10\n"); },
       "vornax-sim: m.json: m.json.journal line 5: adapter 7 is not in the machine"},
      {"the machine file edited after the kill",
       [](const ScratchDir& d) {
         MachineConfig edited = default_machine();  // without the journal's cycles
         edited.adapters[2].eeprom.words[0x30] = 0x3333;
         write_file(d / "m.json", machine_to_json_text(edited));
       },
       "vornax-sim: m.json: m.json.journal: holds 3 programming cycles of a run that was killed, but m.json was "
       "changed since"},
      {"killed after the final save, before the journal went",
       [](const ScratchDir& d) { write_file(d / "m.json", machine_to_json_text(load_machine_file(d / "m.json"))); }, ""},
      {"left by an older vornax-sim (format 1)", [](const ScratchDir& d) { as_format_1(d, read_file(d / "m.json")); }, ""},
      {"left by an older vornax-sim on a file changed since",
       [](const ScratchDir& d) { as_format_1(d, read_file(d / "m.json") + " "); },
       "vornax-sim: m.json: m.json.journal: holds 3 programming cycles of a run that was killed, but m.json was "
       "changed since, or the older vornax-sim that wrote the journal was built with another C++ library; remove "
       "m.json.journal to keep the file as it is now"},
      {"of a format this build does not know",
       [](const ScratchDir& d) {
         const std::string journal = read_file(d / "m.json.journal");
         write_file(d / "m.json.journal", "vornax-machine-journal 3" + journal.substr(journal.find(" base=")));
       },
       "vornax-sim: m.json: m.json.journal line 1: journal format 3 is not known to this vornax-sim, which reads "
       "formats 1 and 2 (remove m.json.journal to load the machine file as last saved, without the cycles it holds)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    run_killed_after(dir, 3);
    ASSERT_FALSE(HasFatalFailure());
    c.change(dir);
    const std::string before = read_file(dir / "m.json");
    const auto r = run_sim(dir, {"--machine=m.json", "-nic=2", "-rw", "3"});
    if (*c.message == '\0') {
      EXPECT_EQ(r.code, 0) << r.err;
      EXPECT_TRUE(machine_to_json_text(load_machine_file(dir / "m.json")) == machine_to_json_text(bench_after(3)));
      EXPECT_FALSE(std::filesystem::exists(dir / "m.json.journal"));
      continue;
    }
    EXPECT_EQ(r.code, 65);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
    EXPECT_TRUE(read_file(dir / "m.json") == before);
    EXPECT_TRUE(std::filesystem::exists(dir / "m.json.journal"));
  }
}

TEST(SimCliPersistence, ASecondRunWaitsForTheLockAndThenSeesTheFirstRunsWork) {
  ScratchDir dir;
  const std::string file = dir / "m.json";
  ASSERT_EQ(run_sim(dir, {"--machine=m.json", "--reset-machine"}).code, 0);
  const std::string before = read_file(file);

  HeldLock first_run(file);
  SimProcess second(dir, {"--machine=m.json", "-nic=2", "-ww", "0x20", "0x2222"}, "second");
  // It says it waits, and it does: no output, no change to the file.
  for (int polls = 0; polls < 6000 && second.running() && second.err().find("waiting") == std::string::npos; ++polls)
    ::usleep(10'000);
  ASSERT_TRUE(second.running()) << second.err();
  EXPECT_EQ(second.err(), "vornax-sim: m.json is in use by another run; waiting for it to finish\n");
  EXPECT_EQ(second.out(), "");
  EXPECT_EQ(read_file(file), before);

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
  ScratchDir dir;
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
