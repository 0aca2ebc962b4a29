// Runs the whole utility in-process on a simulated PC, its files in a scratch
// directory, keeping the screen output and the EEPROM contents for inspection.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/run_sequence.h"
#include "sim/sample_image.h"
#include "sim/test_machine.h"

namespace vornax::test {

inline sim::AdapterConfig sample_adapter(uint8_t device, uint16_t device_id, int words, uint8_t n) {
  sim::AdapterConfig a;
  a.pci.device = device;
  a.pci.device_id = device_id;
  a.pci.bars = {0xFEB00000u + (uint32_t{n} << 12), 0xE001u + (uint32_t{n} << 6), 0, 0, 0, 0};
  a.family = device_id >= 0x2F21 ? sim::AdapterFamily::B : sim::AdapterFamily::A;
  a.eeprom.address_bits = words == 256 ? 8 : 6;
  a.eeprom.words = sample_image(words, n);
  return a;
}

// Two family A adapters (256 and 64 words) and one family B adapter.
inline sim::MachineConfig sample_bench() {
  sim::MachineConfig c;
  c.functions = {sim::plain_function(0, 0, 0, 0x0A00, 0x060000)};
  c.adapters = {sample_adapter(3, 0x2F11, 256, 1), sample_adapter(4, 0x2F11, 64, 2),
                sample_adapter(5, 0x2F21, 64, 3)};
  return c;
}

inline uint16_t word_sum(sim::EepromModel& e) {
  uint16_t sum = 0;
  for (uint16_t w : e.words()) sum = static_cast<uint16_t>(sum + w);
  return sum;
}

inline void write_file(const std::string& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}

inline std::string read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A scratch directory for the length of one test, handed to the runs as the
// directory their file names are resolved in; the process's current directory
// stays where it is.
class ScratchDir {
 public:
  ScratchDir() {
    char pattern[] = "/tmp/vornax-e2e-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  WorkDir work_dir() const { return WorkDir(path_.string()); }
  std::string at(const std::string& name) const { return (path_ / name).string(); }
  void write(const std::string& name, const std::string& text) const { write_file(at(name), text); }
  std::string read(const std::string& name) const { return read_file(at(name)); }
  bool exists(const std::string& name) const {
    return std::filesystem::exists(std::filesystem::symlink_status(path_ / name));
  }
  // Every file the directory holds, by name.
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> all;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      all[entry.path().filename().string()] = read_file(entry.path().string());
    return all;
  }

 private:
  std::filesystem::path path_;
};

// One simulated PC; each run() is one run of the utility on it. A new run
// starts from a fresh machine that keeps only the EEPROM contents, as after a
// reboot.
struct SimRun {
  explicit SimRun(const sim::MachineConfig& c = sample_bench(), WorkDir dir = {})
      : config(c), t(std::make_unique<sim::TestMachine>(c)), directory(std::move(dir)) {}
  // Runs whose files are in `dir`.
  explicit SimRun(const ScratchDir& dir, const sim::MachineConfig& c = sample_bench())
      : SimRun(c, dir.work_dir()) {}

  // Runs "vornax ARGS..." and returns the exit code (low 8 bits); output() has the screen.
  int run(std::vector<std::string> args) {
    if (runs++ > 0) reboot();
    args.insert(args.begin(), "vornax");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(args.size());
    RunSettings settings{parallel, directory};
    settings.recorder = recorder;
    settings.verify_image = verify_image;
    const int code = run_program(t->platform(), argc, argv.data(), settings) & 0xFF;
    if (parts_are_sound) {
      EXPECT_EQ(t->machine.violations(), 0u) << ::testing::PrintToString(t->machine.violation_messages());
    }
    return code;
  }
  void reboot() {
    for (size_t i = 0; i < config.adapters.size(); ++i) config.adapters[i].eeprom.words = eeprom(i).words();
    t = std::make_unique<sim::TestMachine>(config);
  }
  const std::string& output() const { return t->console.output; }
  // Our own notes of the last run, which a host console sends to standard error.
  const std::string& notes() const { return t->console.notes; }
  sim::EepromModel& eeprom(size_t i) { return *t->machine.adapter(i).eeprom; }

  sim::MachineConfig config;
  std::unique_ptr<sim::TestMachine> t;
  WorkDir directory;  // where the runs' files are
  int runs = 0;
  // A run on a part with injected faults breaks the protocol on purpose, and
  // the models count that; set false there.
  bool parts_are_sound = true;
  // Work on the selected adapters in parallel (--parallel).
  bool parallel = false;
  BoardRecorder* recorder = nullptr;  // --record
  std::string verify_image;           // --verify
};

}  // namespace vornax::test
