// The production record and the check against an image, through the
// vornax-sim executable: stations of a line appending to one record file at
// once, stations killed at random, a failed write, and --verify before and
// after the EEPROM changes. Records are checked against docs/record.schema.json.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "sim/sim_cli_process.h"

#ifndef VORNAX_PYTHON3
#error "VORNAX_PYTHON3 must name python3"
#endif

namespace vornax::sim {
namespace {

using test::ScratchDir;
using cli::SimProcess;
using test::read_file;
using test::write_file;
using Json = nlohmann::json;

// Drives real vornax-sim processes against files built here as text: a machine file, an image and
// a pool of addresses. A Line lays these out in one scratch directory and starts the stations,
// which share the image, the pool and records.jsonl but have a machine file each. The record tests
// then read records.jsonl back through records_in, pick out one kind with of_kind and hand the
// file to the schema script. A process must have ended, through code() or wait(), before its
// output or its records are read.
constexpr int kWords = 64;

// A PC with one adapter of a 64-word part (its checksum word 0, as on a
// fresh board), its interface named as the
// kernel of a captured bench would; `faults` goes into the EEPROM's object.
std::string small_machine(const std::string& faults = "") {
  std::string words;
  char word[16];
  for (int k = 0; k < kWords; ++k) {
    // Word 0, word 1 and the last word have fixed values; the others follow their index, so word 2
    // is 0x0102 and word 62 is 0x013E. The longest piece, with comma, space and quotes, takes 10
    // characters and fits the buffer.
    const unsigned value = k == 0 ? 0x5A02u : k == 1 ? 0x003Cu : k == kWords - 1 ? 0x0000u : 0x0100u + k;
    std::snprintf(word, sizeof word, "%s\"0x%04X\"", k == 0 ? "" : ", ", value);
    words += word;
  }
  // The faults object brings its own leading comma and is left out when `faults` is empty, so the
  // text stays valid JSON either way. `faults` holds only the members, without braces.
  return R"({"format": "vornax-machine", "version": 1,
  "pci_functions": [{"bus": 0, "device": 0, "function": 0, "vendor_id": "0x7E57", "device_id": "0x0001",
                     "class_code": "0x060000"}],
  "adapters": [{"family": "A", "interface": "enp0s3",
    "pci": {"bus": 0, "device": 3, "function": 0, "vendor_id": "0x5A3C", "device_id": "0x2F11",
            "bars": ["0xFEBF0000", "0x0000E001"]},
    "eeprom": {"size": 64, "program_time_ns": 100000)" +
         (faults.empty() ? "" : ", \"faults\": {" + faults + "}") + R"(, "words": [)" + words + "]}}]}\n";
}

// Words 3 to 62 of the image: 0x2000 + k.
std::string image_text() {
  std::string text = "; station image\n";
  char word[8];
  for (int k = 0; k < kWords; ++k) {
    // Word 0x21 becomes 2021, the image value that the Verify test expects to see reported.
    std::snprintf(word, sizeof word, "%04X ", 0x2000 + k);
    text += word;
  }
  return text + "\n";
}

// Counts from 1, so the lines run 020000C00001, 020000C00002 and so on, with 020000C0000A as the
// tenth. The addresses are distinct and stay at 12 digits up to a count of 0xFFFF.
std::string pool_of(int count) {
  std::string text;
  char line[32];
  for (int i = 1; i <= count; ++i) {
    std::snprintf(line, sizeof line, "020000C0%04X\r\n", i);
    text += line;
  }
  return text;
}

// Every line of the record file, parsed; a line that is not whole JSON fails the test.
std::vector<Json> records_in(const std::filesystem::path& file) {
  const std::string text = read_file(file);
  std::vector<Json> records;
  if (text.empty()) return records;
  // A record cut off in the middle shows up as a missing final newline. The check does not stop
  // the function, so the lines before it are still parsed and reported.
  EXPECT_EQ(text.back(), '\n') << "the last record is not whole";
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    // Without a final newline the rest of the text is taken as a line; `start` then lands past the
    // end and the loop stops.
    if (end == std::string::npos) end = text.size();
    // The exception is caught per line, so one broken record is reported with its text and the
    // later ones are still read. An empty line does not parse either and counts as a failure.
    try {
      records.push_back(Json::parse(text.substr(start, end - start)));
    } catch (const Json::exception& e) {
      ADD_FAILURE() << "not a whole record: " << text.substr(start, end - start) << ": " << e.what();
    }
    start = end + 1;
  }
  return records;
}

// The record file against the schema, with python3-jsonschema.
void expect_schema_valid(const std::filesystem::path& file) {
  const std::string command = std::string(VORNAX_PYTHON3) + " " + VORNAX_SOURCE_DIR + "/tests/docs/validate_records.py " +
                              VORNAX_SOURCE_DIR + "/docs/record.schema.json " + file.string() + " >" + file.string() +
                              ".check 2>&1";
  // The script's output goes to a file next to the records and is read only when the check fails,
  // to explain the failure.
  EXPECT_EQ(std::system(command.c_str()), 0) << read_file(file.string() + ".check");
}

// Keeps the order of the file, which the Verify test relies on when it picks records by index.
// Each record must have a "record" member, because operator[] on a const Json object may not be
// used with a missing key.
std::vector<Json> of_kind(const std::vector<Json>& records, const std::string& kind) {
  std::vector<Json> found;
  for (const Json& r : records)
    if (r["record"] == kind) found.push_back(r);
  return found;
}

// Stations of a line, each in a directory of its own with its own PC, all
// appending to ../records.jsonl and taking addresses from ../eelog.dat.
class Line {
 public:
  // The same faults go into each station's machine file. The pool of 64 covers the largest test
  // here, 32 programming runs with one address each.
  explicit Line(int stations, const std::string& faults = "") : stations_(stations) {
    write_file(dir_ / "image.txt", image_text());
    write_file(dir_ / "eelog.dat", pool_of(64));
    for (int s = 0; s < stations; ++s) {
      std::filesystem::create_directory(dir_ / station(s));
      write_file(dir_ / station(s) / "vornax-machine.json", small_machine(faults));
    }
  }
  static std::string station(int s) { return "station" + std::to_string(s); }
  const ScratchDir& dir() const { return dir_; }
  std::filesystem::path records() const { return dir_ / "records.jsonl"; }

  // The "../" paths work because SimProcess changes into the station's directory first. The
  // station name is also the tag, so stations running together write to separate output files; a
  // second start of the same station truncates the files of the first. SimProcess can be neither
  // copied nor moved, hence the pointer.
  std::unique_ptr<SimProcess> start(int s, std::vector<std::string> args) const {
    args.insert(args.begin(), "--record=../records.jsonl");
    return std::make_unique<SimProcess>(dir_, args, station(s), station(s));
  }
  // Every station programs its board once, all at once; returns the exit codes.
  std::vector<int> round(const std::vector<std::string>& args) const {
    std::vector<std::unique_ptr<SimProcess>> running;
    // The stations are all started before the first is waited for; waiting inside this loop would
    // run them one after another and nothing would compete for the files.
    for (int s = 0; s < stations_; ++s) running.push_back(start(s, args));
    std::vector<int> codes;
    for (auto& p : running) codes.push_back(p->code());
    return codes;
  }

 private:
  ScratchDir dir_;
  int stations_;
};

const std::vector<std::string> kProgram = {"../image.txt", "../eelog.dat", "-nic=1"};

TEST(RecordFile, EightStationsFourRoundsGiveThirtyTwoWholeRecordsOfThirtyTwoAddresses) {
  constexpr int kStations = 8;
  constexpr int kRounds = 4;
  Line line(kStations);
  for (int r = 0; r < kRounds; ++r)
    for (int code : line.round(kProgram)) ASSERT_EQ(code, 0);

  const std::vector<Json> records = records_in(line.records());
  const std::vector<Json> boards = of_kind(records, "board");
  ASSERT_EQ(boards.size(), size_t{kStations * kRounds});
  EXPECT_EQ(of_kind(records, "run-end").size(), size_t{kStations * kRounds});
  std::set<std::string> addresses;
  for (const Json& b : boards) {
    // The set drops duplicates, so its size of 32 at the end proves that no two stations took the
    // same address from the shared pool.
    addresses.insert(b["mac_after"].get<std::string>());
    EXPECT_EQ(b["result"], 0);
    EXPECT_EQ(b["pci"], "0000:00:03.0");
    EXPECT_EQ(b["interface"], "enp0s3");
    EXPECT_EQ(b["image"]["file"], "../image.txt");
    EXPECT_EQ(b["checksum_right"], true);
    EXPECT_EQ(b["address_source"]["kind"], "file");
  }
  EXPECT_EQ(addresses.size(), size_t{kStations * kRounds});
  expect_schema_valid(line.records());
}

TEST(RecordFile, StationsKilledAtRandomLeaveOnlyWholeRecords) {
  constexpr int kStations = 8;
  constexpr int kRounds = 3;
  const unsigned seed = std::random_device{}();
  // A failure message carries the seed, so the same sequence of delays can be tried again.
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  Line line(kStations);
  for (int r = 0; r < kRounds; ++r) {
    std::vector<std::unique_ptr<SimProcess>> running;
    for (int s = 0; s < kStations; ++s) running.push_back(line.start(s, kProgram));
    // Each kill comes up to 20 ms after the previous one, so stations are hit at different points
    // of their run. One that has already ended is left alone by signal().
    for (auto& p : running) {
      ::usleep(static_cast<useconds_t>(random() % 20000));
      p->signal(SIGKILL);
    }
    // The killed processes must be gone before the file is read, or a record still being written
    // could look broken.
    for (auto& p : running) p->wait();
    // Called for the checks it makes on each line; the records themselves are not needed.
    records_in(line.records());
  }
  // A full round without kills must still succeed, so nothing the killed stations left behind may
  // block or spoil later runs.
  for (int code : line.round(kProgram)) ASSERT_EQ(code, 0);
  // Only a lower bound holds: the last round adds 8 board records, and stations killed earlier may
  // have added theirs before they died.
  EXPECT_GE(of_kind(records_in(line.records()), "board").size(), size_t{kStations});
  expect_schema_valid(line.records());
}

TEST(RecordFile, AFailedWriteIsRecordedAsFailedWithItsWords) {
  Line line(1, "\"bits_never_program\": true");
  const auto run = line.start(0, {"-nic=1", "-mac=020000C0FFEE"});
  ASSERT_EQ(run->code(), 6) << run->out() << run->err();
  const std::vector<Json> records = records_in(line.records());
  ASSERT_EQ(records.size(), 2u);
  const Json& b = records[0];
  EXPECT_EQ(b["result"], 6);
  // Words 0 to 2 hold the address and word 63 the checksum; the record must list all four, not
  // just the first that failed.
  EXPECT_EQ(b["operations"], Json::parse(R"([{"name":"address","result":6,"failed_words":[0,1,2,63]}])"));
  EXPECT_EQ(b["address_source"], Json::parse(R"({"kind":"command-line","text":"020000C0FFEE"})"));
  // The record must give the address still in the EEPROM, not the 020000C0FFEE that was asked for.
  EXPECT_EQ(b["mac_after"], b["mac_before"]);
  EXPECT_EQ(records[1]["exit_code"], 6);
  EXPECT_EQ(records[1]["boards"], 1);
  expect_schema_valid(line.records());
}

TEST(RecordFile, AFileThatCannotBeAppendedToStopsTheRunBeforeTheUtility) {
  Line line(1);
  // A directory under the record file's name cannot be opened for writing, whatever the user's
  // permissions.
  std::filesystem::create_directory(line.dir() / "records.jsonl");
  const auto run = line.start(0, kProgram);
  EXPECT_EQ(run->code(), 64);
  EXPECT_EQ(run->out(), "");
  EXPECT_NE(run->err().find("--record=../records.jsonl: the file cannot be opened for appending"), std::string::npos)
      << run->err();
}

// --verify after the image run, after one word changed with -ww and after
// the checksum word changed alone; the machine file as it was after each.
TEST(Verify, MatchesReportsTheOneWordChangedAndAWrongSumAndChangesNothing) {
  Line line(1);
  const auto machine = line.dir() / "station0" / "vornax-machine.json";
  const auto run = [&](std::vector<std::string> args) {
    const auto p = line.start(0, std::move(args));
    const int code = p->code();
    return std::make_pair(code, p->out());
  };
  // Also compares the machine file before and after, since a check must not write. The report is
  // searched with a newline on both sides, so the whole line has to match.
  const auto verify = [&](int expected, const std::string& report) {
    const std::string before = read_file(machine);
    const auto [code, out] = run({"--verify=../image.txt", "-nic=1"});
    EXPECT_EQ(code, expected) << out;
    EXPECT_NE(out.find("\n 1: Verify ../image.txt: " + report + "\n"), std::string::npos) << out;
    EXPECT_EQ(read_file(machine), before);
  };
  ASSERT_EQ(run(kProgram).first, 0);
  verify(0, "matches; checksum right.");
  ASSERT_EQ(run({"-nic=1", "-ww", "0x21", "0xBEEF"}).first, 0);
  // The sum is still right, so -ww has adjusted the checksum word as well; the count of 1 shows
  // that this word is not reported as a difference.
  verify(13, "differs at 1 word: 0x21 is 0xBEEF (image 0x2021); checksum right.");
  ASSERT_EQ(run({"-nic=1", "-ww", "0x21", "0x2021"}).first, 0);
  // Word 0x21 is back to its image value, and -nochksum keeps the 0x0000 written to word 0x3F, so
  // the checksum is the only thing wrong.
  ASSERT_EQ(run({"-nic=1", "-ww", "0x3F", "0x0000", "-nochksum"}).first, 0);
  const auto [code, out] = run({"--verify=../image.txt", "-nic=1"});
  EXPECT_EQ(code, 14) << out;
  EXPECT_NE(out.find("\n 1: Verify ../image.txt: matches; checksum wrong: the words sum to "), std::string::npos)
      << out;

  const std::vector<Json> checks = of_kind(records_in(line.records()), "board");
  // Each run above appends one board record: image, verify, -ww, verify, -ww, -ww, verify. Index 3
  // is therefore the verify that found 0xBEEF and index 6 the one with the wrong sum.
  ASSERT_EQ(checks.size(), 7u);
  EXPECT_EQ(checks[3]["verify"]["differences"], Json::parse(R"([{"word":33,"eeprom":"0xBEEF","image":"0x2021"}])"));
  EXPECT_EQ(checks[3]["result"], 13);
  EXPECT_EQ(checks[6]["checksum_right"], false);
  EXPECT_EQ(checks[6]["result"], 14);
  expect_schema_valid(line.records());
}

}  // namespace
}  // namespace vornax::sim
