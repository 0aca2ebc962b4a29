// Runs the whole utility in-process on a simulated PC, its files in a scratch
// directory, keeping the screen output and the EEPROM contents for inspection.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/run_utility.h"
#include "tests/support/sample_machines.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_machine.h"

namespace vornax::test {

inline uint16_t word_sum(sim::EepromModel& e) {
  uint16_t sum = 0;
  for (uint16_t w : e.words()) sum = static_cast<uint16_t>(sum + w);
  return sum;
}

// One simulated PC; each run() is one run of the utility on it. A new run
// starts from a fresh machine that keeps only the EEPROM contents, as after a
// reboot.
struct SimRun {
  explicit SimRun(const sim::MachineConfig& c = sample_bench(), WorkDir dir = {})
      : config(c), t(std::make_unique<TestMachine>(c)), directory(std::move(dir)) {}
  // Runs whose files are in `dir`.
  explicit SimRun(const ScratchDir& dir, const sim::MachineConfig& c = sample_bench())
      : SimRun(c, dir.work_dir()) {}

  // Runs "vornax ARGS..." and returns the exit code (low 8 bits); output() has the screen.
  int run(std::vector<std::string> args) {
    if (runs++ > 0) reboot();
    RunSettings settings{parallel, directory};
    settings.recorder = recorder;
    settings.verify_image = verify_image;
    const int code = run_utility(t->platform(), std::move(args), settings) & 0xFF;
    if (parts_are_sound) {
      EXPECT_EQ(t->machine.violations(), 0u) << ::testing::PrintToString(t->machine.violation_messages());
    }
    return code;
  }
  void reboot() {
    for (size_t i = 0; i < config.adapters.size(); ++i) config.adapters[i].eeprom.words = eeprom(i).words();
    t = std::make_unique<TestMachine>(config);
  }
  const std::string& output() const { return t->console.output; }
  // Our own notes of the last run, which a host console sends to standard error.
  const std::string& notes() const { return t->console.notes; }
  sim::EepromModel& eeprom(size_t i) { return *t->machine.adapter(i).eeprom; }

  sim::MachineConfig config;
  std::unique_ptr<TestMachine> t;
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
