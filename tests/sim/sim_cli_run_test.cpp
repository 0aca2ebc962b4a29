// The vornax-sim executable end to end: the built-in bench as scripts see it,
// exit codes passed through, the date and the trace, --show-machine, and
// mistakes that end with 64 or 65 without touching the machine file.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "sim/default_machine.h"
#include "programs/vornax-sim/machine_file/machine_file.h"
#include "eeprom/vcd_decode.h"
#include "sim/sim_cli_process.h"
#include "tests/support/case_name.h"

namespace vornax::sim {
namespace {

using cli::run_sim;
using test::ScratchDir;
using test::read_file;
using test::write_file;

// Runs the executable with run_sim, which waits for the end and hands back exit code, output and
// error text, and then examines the files left in the scratch directory. Each test has a directory
// of its own, but runs within a test may share a machine file, so a later run sees what an earlier
// one saved. Expected machine contents come from default_machine and machine_to_json_text, linked
// into the test, and are compared with what the separate process wrote.
constexpr const char* kBenchListing =
    "\nNIC Bus Dev Vendor-Device  Network Address   PWA Number  Size Checksum"
    "\n=== === === ============= ================= ============ ==== ========"
    "\n 1   0   03   5A3C-2F11      025A3C000001     731041-003  256   7CDC"
    "\n 2   0   05   5A3C-2F11      025A3C000002     731042-003   64   7ADB"
    "\n 3   1   00   5A3C-2F21      025A3C000003     732043-001   64   789C"
    "\n\n";

TEST(SimCli, FirstRunCreatesTheBenchAndListsItsThreeAdaptersInOrder) {
  ScratchDir dir;
  const auto r = run_sim(dir, {});
  EXPECT_EQ(r.code, 0);
  // The table is searched as one block from the heading to the closing blank lines, so a missing,
  // additional or reordered adapter fails; the text around it is not compared.
  EXPECT_NE(r.out.find(kBenchListing), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "vornax-sim: created vornax-machine.json with the built-in bench (--reset-machine restores it)\n");
  EXPECT_EQ(read_file(dir / "vornax-machine.json"), machine_to_json_text(default_machine()));

  // The second run finds the machine file of the first. The same output again shows that listing
  // the adapters changed nothing in it.
  const auto again = run_sim(dir, {});
  EXPECT_EQ(again.err, "");  // the note comes only once
  EXPECT_EQ(again.out, r.out);
}

TEST(SimCli, TheUtilitysExitCodeIsTheProcessExitCode) {
  ScratchDir dir;
  struct Case {
    std::vector<std::string> args;
    int code;
  };
  const std::vector<Case> cases = {
      {{"-nic=9"}, 3},                      // bad parameter
      {{"-d", "missing.txt", "-nic=1"}, 8}, // image file cannot be opened
      {{"-exitcodes"}, 0},
      {{"-nic=2", "-rw", "8"}, 0},
  };
  // The cases share one directory, so the first run creates the machine file and the later ones
  // load it. The arguments are printed because a failure in the loop would not say which case it
  // was.
  for (const Case& c : cases) EXPECT_EQ(run_sim(dir, c.args).code, c.code) << ::testing::PrintToString(c.args);

  MachineConfig empty = default_machine();
  // Only the adapters go; the rest of the bench stays as it is, so the machine file is still
  // accepted and it is the utility that ends with 10.
  empty.adapters.clear();
  write_file(dir / "empty.json", machine_to_json_text(empty));
  EXPECT_EQ(run_sim(dir, {"--machine=empty.json"}).code, 10);  // no NIC found
}

TEST(SimCli, TheLogCarriesTheDateGivenAndTheTraceRecordsTheLines) {
  ScratchDir dir;
  write_file(dir / "addresses.txt", "025A3C7E5701\r\n");
  const auto r = run_sim(dir, {"--date=2027-03-04", "--trace=run.vcd", "-a", "addresses.txt", "-nic=2"});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find(" 2: Eeprom MAC Address updated to 025A3C7E5701"), std::string::npos) << r.out;
  // The date is given as year-month-day but logged as month/day/year without leading zeros, after
  // a tab: 2027-03-04 becomes 3/4/2027.
  EXPECT_EQ(read_file(dir / "eelog.dat"), "025A3C7E5701\t3/4/2027\r\n");
  const std::string vcd = read_file(dir / "run.vcd");
  // Wires are named after bus, device and function, so b00d05f0 is the adapter at bus 0, device 5.
  // One wire is looked for from each of the three adapters, although the run programs only the
  // second.
  for (const char* wire : {"b00d03f0_cs", "b00d05f0_di", "b01d00f0_do"})
    EXPECT_NE(vcd.find(wire), std::string::npos) << wire;
}

// Every file a run leaves in its directory, by name.
std::map<std::string, std::string> files_of(const ScratchDir& dir) {
  // The .out and .err files are left out because SimProcess puts its captured output there; they
  // are not the program's work. The map sorts by name, so two directories compare equal whatever
  // order they are listed in.
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    if (entry.path().extension() != ".out" && entry.path().extension() != ".err")
      files[entry.path().filename().string()] = read_file(entry.path());
  return files;
}

TEST(SimCli, ParallelLeavesWhatTheRunOneAdapterAfterAnotherLeaves) {
  // The second run works on the machine file that the first one left, so a difference made by the
  // first would carry on into it.
  const std::vector<std::vector<std::string>> runs = {
      {"--date=2027-03-04", "image.txt", "eelog.dat", "-all"},
      {"-all", "-dump", "-ww", "0x20", "0x1234"},
  };
  ScratchDir sequential_dir, parallel_dir;
  for (const ScratchDir* dir : {&sequential_dir, &parallel_dir}) {
    write_file(*dir / "image.txt", "0100 0203 0405 0607 0809 0A0B 0C0D 0E0F\r\n");
    // Two addresses for a bench of three adapters: if the parallel run handed them out in another
    // order, the output and the files would differ.
    write_file(*dir / "eelog.dat", "025A3C7E5701\r\n025A3C7E5702\r\n");
  }
  // `args` is a copy, so inserting --parallel for the second run leaves the list in `runs`
  // unchanged.
  for (std::vector<std::string> args : runs) {
    const auto sequential = run_sim(sequential_dir, args);
    args.insert(args.begin(), "--parallel");
    const auto parallel = run_sim(parallel_dir, args);
    EXPECT_EQ(parallel.code, sequential.code);
    EXPECT_EQ(parallel.out, sequential.out);
    EXPECT_EQ(parallel.err, sequential.err);
  }
  EXPECT_EQ(files_of(parallel_dir), files_of(sequential_dir));
  // Equal directories alone would also pass if neither held a dump. The file name is the last
  // eight digits of the second address, 025A3C7E5702.
  EXPECT_EQ(files_of(sequential_dir).count("3C7E5702.EEP"), 1u);
}

TEST(SimCli, EachAdaptersTraceDecodesTheSameInParallel) {
  if (!test::have_sigrok()) GTEST_SKIP() << "no sigrok-cli";
  ScratchDir dir;
  const std::vector<std::string> work = {"-all", "-ww", "0x20", "0x1234", "-rw", "3"};
  // Separate machine files let both runs start from a new bench in the same directory; with a
  // shared one the second would start from words already written.
  std::vector<std::string> sequential = {"--machine=a.json", "--trace=a.vcd"};
  std::vector<std::string> parallel = {"--machine=b.json", "--trace=b.vcd", "--parallel"};
  sequential.insert(sequential.end(), work.begin(), work.end());
  parallel.insert(parallel.end(), work.begin(), work.end());
  ASSERT_EQ(run_sim(dir, sequential).code, 0);
  ASSERT_EQ(run_sim(dir, parallel).code, 0);
  // The decoder needs the address width of each part: 8 bits for the 256 words of the first
  // adapter, 6 bits for the 64 words of the second.
  for (const auto& [wires, address_bits] : {std::pair<std::string, int>{"b00d03f0", 8}, {"b00d05f0", 6}}) {
    const test::Decoded expected = test::decode_vcd(dir / "a.vcd", wires, address_bits);
    const test::Decoded decoded = test::decode_vcd(dir / "b.vcd", wires, address_bits);
    // Guards the comparison below, which would also hold between two empty decodes.
    EXPECT_GT(expected.lines.size(), 100u) << wires;
    EXPECT_EQ(decoded.lines, expected.lines) << wires;
    EXPECT_EQ(decoded.errors, "") << wires;
  }
}

// A full disk (here /dev/full, which takes nothing) cuts the trace short; the
// run says so and ends with 74, the utility's own work being done and saved.
TEST(SimCli, ATraceThatCannotBeWrittenInFullEndsTheRunWithCode74) {
  ScratchDir dir;
  // Opening /dev/full succeeds and writing to it fails with "No space left on device", so the
  // error appears only once the trace is being written.
  const auto r = run_sim(dir, {"--machine=m.json", "--trace=/dev/full", "-nic=2", "-ww", "0x20", "0x2222"});
  EXPECT_EQ(r.code, 74);
  EXPECT_NE(r.out.find(" 2  Word 0x20 = 0x2222"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("vornax-sim: the trace /dev/full could not be written in full: No space left on device. It "
                       "ends early. The utility's run was complete (exit code 0) and the machine file is saved"),
            std::string::npos)
      << r.err;
  // -nic counts from 1 and the array from 0, so -nic=2 is adapters[1]. The word is read from the
  // saved file, which shows that the failed trace did not cost the run its result.
  EXPECT_EQ(load_machine_file(dir / "m.json").adapters[1].eeprom.words[0x20], 0x2222);
}

// The "name: value" lines of --stats, in order.
std::vector<std::pair<std::string, std::string>> stats_lines(const std::string& err) {
  // Splits at the first ": " and skips lines without one, so "programming_cycles: 4" gives that
  // name and the text "4". Other messages containing ": " would be taken as statistics too.
  std::vector<std::pair<std::string, std::string>> lines;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) {
    const size_t colon = line.find(": ");
    if (colon != std::string::npos) lines.emplace_back(line.substr(0, colon), line.substr(colon + 2));
  }
  return lines;
}

TEST(SimCli, StatsFollowTheRunOnStandardErrorAndLeaveItsOutputAlone) {
  ScratchDir dir;
  // Both machine files are made beforehand, so the two runs start from equal machines and the note
  // about a new file, which contains ": " itself, cannot get in among the statistics.
  ASSERT_EQ(run_sim(dir, {"--machine=a.json", "--reset-machine"}).code, 0);
  ASSERT_EQ(run_sim(dir, {"--machine=b.json", "--reset-machine"}).code, 0);
  const auto plain = run_sim(dir, {"--machine=a.json", "-nic=2", "-ww", "0x20", "0x2222"});
  const auto counted = run_sim(dir, {"--machine=b.json", "--stats", "-nic=2", "-ww", "0x20", "0x2222"});
  ASSERT_EQ(counted.code, 0) << counted.err;
  EXPECT_EQ(counted.out, plain.out);
  EXPECT_EQ(read_file(dir / "b.json"), read_file(dir / "a.json"));

  const auto lines = stats_lines(counted.err);
  std::vector<std::string> names;
  std::map<std::string, double> value;
  for (const auto& [name, text] : lines) {
    names.push_back(name);
    // std::stod throws on text that does not start with a number, which fails the test.
    value[name] = std::stod(text);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"modelled_seconds", "host_seconds", "modelled_over_host",
                                             "programming_cycles", "register_accesses"}))
      << counted.err;
  // The word and the checksum word, each erased and then written.
  EXPECT_EQ(value["programming_cycles"], 4);
  EXPECT_GT(value["modelled_seconds"], 4 * 0.002);  // four 2 ms programming cycles at least
  EXPECT_GT(value["host_seconds"], 0);
  // The ratio is worked out again from the printed figures, so the tolerance leaves room for their
  // rounding: a ratio of 50 may be off by 0.6.
  EXPECT_NEAR(value["modelled_over_host"], value["modelled_seconds"] / value["host_seconds"],
              0.01 * value["modelled_over_host"] + 0.1);
  EXPECT_GT(value["register_accesses"], 1000);
}

TEST(SimCli, ShowMachineGivesEachAdapterItsSlotChecksumsAndWords) {
  ScratchDir dir;
  MachineConfig m = default_machine();
  // Word 0x3F is the last of this 64-word part. The computed value stays at the bench's 7ADB, so
  // the report must show stored 0000 against it.
  m.adapters[1].eeprom.words[0x3F] = 0x0000;  // a wrong checksum word
  AdapterConfig stray = m.adapters[0];       // on a bus no bridge leads to
  stray.pci.bus = 5;
  // The copy gets I/O ports of its own at 0xE300, apart from those of adapters[0]; bit 0 of a PCI
  // base address marks I/O space.
  stray.pci.bars[1] = 0xE301;
  m.adapters.push_back(stray);
  write_file(dir / "m.json", machine_to_json_text(m));

  const auto r = run_sim(dir, {"--machine=m.json", "--show-machine"});
  EXPECT_EQ(r.code, 0) << r.err;
  // Each text is searched for separately, so their order is not checked, but the lines within one
  // text must follow each other directly. The word dump shows the address stored low byte first:
  // 025A3C000001 is 5A02 003C 0100.
  for (const char* line : {
           "BIOS32 header: at 0xFD6E0, checksum right\n",
           "PCI configuration mechanism: 1\n",
           "  00:06.0  7E57-0002  class 060400  command 0007  bridge to bus 1-1\n",
           "adapters[0]: slot 1 (-nic=1)\n"
           "  Bus 0  Dev 03  Function 0  Vendor-Device 5A3C-2F11  family A, register I/O port 0xE00E\n"
           "  EEPROM 256 words, programming time 2000000 ns, faults: none\n"
           "  Network address 025A3C000001  PWA number 731041-003\n"
           "  Checksum: stored 7CDC, computed 7CDC (right)\n"
           "5A02 003C 0100 0103 0000 0000 0000 0000 \n"
           "7310 4103 4A00 0001 5A3C 2F11 5A3C 0000 \n",
           "  Checksum: stored 0000, computed 7ADB (wrong)\n",
           "adapters[2]: slot 3 (-nic=3)\n"
           "  Bus 1  Dev 00  Function 0  Vendor-Device 5A3C-2F21  family B, register memory 0xFEAFF010\n",
           "adapters[3]: not found by discovery\n",
       })
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\nin:\n" << r.out;
}

// A mistake in the simulator's own options ends with 64 (EX_USAGE), none of
// the utility's codes, before the machine file is read or created.
struct OptionMistake {
  const char* name;
  std::vector<std::string> args;
  std::string says;  // the start of the message on standard error
};

// GoogleTest finds this through the argument's type, so it has to stay in the same namespace;
// without it a failing case would be shown as raw bytes.
void PrintTo(const OptionMistake& m, std::ostream* os) { *os << m.name; }

class SimCliOptionMistakes : public ::testing::TestWithParam<OptionMistake> {};

TEST_P(SimCliOptionMistakes, EndWith64AndTouchNothing) {
  ScratchDir dir;
  const auto r = run_sim(dir, GetParam().args);
  EXPECT_EQ(r.code, 64);
  EXPECT_EQ(r.out, "");
  // rfind with position 0 can match only at the very start, so this tests a prefix and leaves the
  // rest of the message open.
  EXPECT_EQ(r.err.rfind("vornax-sim: " + GetParam().says, 0), 0u) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "vornax-machine.json"));
}

// Each entry runs as a test of its own in a new directory. 2026-02-30 is well formed but not in
// the calendar, and --machine stands last so that no value follows it.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, SimCliOptionMistakes,
    ::testing::Values(
        OptionMistake{"UnknownOption", {"--bogus", "-nic=1"}, "unknown simulator option --bogus"},
        OptionMistake{"ValueMissing", {"--machine"}, "--machine needs a value"},
        OptionMistake{"ValueGivenToAFlag", {"--stats=yes"}, "--stats takes no value"},
        OptionMistake{"NoSuchDate", {"--date=2026-02-30", "-nic=1"}, "--date=2026-02-30 is not a date"},
        OptionMistake{"UtilityArgumentsToShowMachine", {"--show-machine", "-nic=1"}, "--show-machine does not run"},
        OptionMistake{"MachineInNoDirectory", {"--machine=no-dir/m.json"}, "--machine=no-dir/m.json: no such directory"}),
    test::CaseName{});

// A machine file that does not describe a machine ends with 65 (EX_DATAERR):
// the utility does not run and the file is left as it was.
TEST(SimCli, ARefusedMachineFileEndsWith65AndIsLeftAlone) {
  ScratchDir dir;
  // The misspelt key is deliberate: an unknown key has to be refused by name, not passed over.
  write_file(dir / "bad.json", "{\"format\": \"vornax-machine\", \"version\": 1, \"adapters\": [], \"pci_mechansim\": 2}");
  const std::string bad_before = read_file(dir / "bad.json");

  // The arguments ask for a word to be written, so a run that went ahead in spite of the bad file
  // would have work to do.
  const auto wrong = run_sim(dir, {"--machine=bad.json", "-nic=1", "-ww", "8", "0"});
  EXPECT_EQ(wrong.code, 65);
  EXPECT_EQ(wrong.out, "");  // the machine never ran
  EXPECT_EQ(wrong.err, "vornax-sim: bad.json: pci_mechansim: unknown key\n");
  EXPECT_EQ(read_file(dir / "bad.json"), bad_before);

  // --reset-machine has to work on a file that cannot be loaded, since it replaces the contents
  // with the built-in bench.
  const auto reset = run_sim(dir, {"--machine=bad.json", "--reset-machine"});
  EXPECT_EQ(reset.code, 0);
  EXPECT_EQ(read_file(dir / "bad.json"), machine_to_json_text(default_machine()));
}

}  // namespace
}  // namespace vornax::sim
