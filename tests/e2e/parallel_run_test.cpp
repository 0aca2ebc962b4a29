// Working on the selected adapters in parallel changes nothing anyone can
// see: over random benches, the screen, the exit codes, the EEPROMs (as the
// machine file keeps them), eelog.dat and the dumps are byte for byte those of
// the run one adapter after another. And seen from any one adapter's register,
// a parallel run is a valid run of its own: the same accesses in the same
// order, every line held at least as long as the part needs, no violation.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "e2e/line_tap.h"
#include "e2e/random_bench.h"
#include "e2e/sim_run.h"
#include "programs/vornax-sim/machine_file/machine_file.h"

namespace vornax::test {
namespace {

bool faulty(const sim::AdapterConfig& a) {
  const sim::EepromFaults& f = a.eeprom.faults;
  return f.bits_never_program || f.never_ready || f.absent || f.data_out_stuck_low || f.ignores_ewen;
}

// A healthy part sees no protocol violation; a faulty one may (a part that
// ignores EWEN sees writes it takes as disabled, one never ready sees
// commands while it programs), the same in both kinds of run.
std::vector<std::string> part_violations(TestMachine& t) {
  std::vector<std::string> all;
  for (size_t i = 0; i < t.machine.adapter_count(); ++i) {
    sim::EepromModel& part = *t.machine.adapter(i).eeprom;
    if (!faulty(t.machine.adapter(i).config)) {
      EXPECT_EQ(part.violations(), 0u) << "adapter " << i + 1 << ": " << part.violation_summary();
    }
    all.push_back(part.violation_summary());
  }
  return all;
}

struct Outcome {
  std::vector<int> codes;
  std::vector<std::string> screens;
  std::vector<std::string> notes;  // our own notes, for standard error
  std::vector<std::vector<std::string>> violations;
  std::string machine;                       // the machine file as the runs leave it
  std::map<std::string, std::string> files;  // every file of the directory
};

// Runs the bench's command lines in turn on one machine (rebooted between
// runs, keeping its EEPROMs) in a fresh directory holding the input files.
Outcome run_bench(const Bench& bench, bool parallel) {
  ScratchDir dir;
  for (const auto& [name, text] : bench.files) dir.write(name, text);
  sim::MachineConfig config = bench.config;
  Outcome o;
  for (const std::vector<std::string>& command : bench.commands) {
    TestMachine t(config);
    o.codes.push_back(run_utility(t.platform(), command, RunSettings{parallel, dir.work_dir()}) & 0xFF);
    o.screens.push_back(t.console.output);
    o.notes.push_back(t.console.notes);
    o.violations.push_back(part_violations(t));
    for (size_t i = 0; i < config.adapters.size(); ++i)
      config.adapters[i].eeprom.words = t.machine.adapter(i).eeprom->words();
  }
  o.machine = sim::machine_to_json_text(config);
  o.files = dir.files();
  return o;
}

class ParallelRun : public ::testing::TestWithParam<unsigned> {};

TEST_P(ParallelRun, LeavesWhatTheRunOneAdapterAfterAnotherLeaves) {
  const Bench bench = BenchMaker(GetParam()).make();
  const Outcome sequential = run_bench(bench, false);
  const Outcome parallel = run_bench(bench, true);
  for (size_t c = 0; c < bench.commands.size(); ++c) {
    SCOPED_TRACE("vornax " + ::testing::PrintToString(bench.commands[c]));
    EXPECT_EQ(parallel.screens[c], sequential.screens[c]);
    EXPECT_EQ(parallel.codes[c], sequential.codes[c]);
    EXPECT_EQ(parallel.notes[c], sequential.notes[c]);
    EXPECT_EQ(parallel.violations[c], sequential.violations[c]);
  }
  EXPECT_EQ(parallel.machine, sequential.machine);
  EXPECT_EQ(parallel.files, sequential.files);
}

INSTANTIATE_TEST_SUITE_P(RandomBenches, ParallelRun, ::testing::Range(1u, 25u),
                         [](const auto& info) { return "Seed" + std::to_string(info.param); });

// Four adapters of both families with 64-word parts (the 256-word parts
// differ only in their address bits) that program in 0.2 ms, so their ready
// polls stay few. Port and register accesses take a nanosecond, so the waits'
// own length shows and a wait cut short cannot hide behind the time its
// timer readings take: the part's shortest limit is a hundred of them.
sim::MachineConfig timing_bench() {
  sim::MachineConfig c = bench_of({sample_adapter(3, 0x2F11, 64, 1), sample_adapter(4, 0x2F11, 64, 2),
                                   sample_adapter(5, 0x2F21, 64, 3), sample_adapter(6, 0x2F21, 64, 4)});
  c.costs.port_ns = 5;
  c.costs.memory_ns = 5;
  for (sim::AdapterConfig& a : c.adapters) a.eeprom.program_time_ns = 200'000;
  return c;
}

const std::vector<std::vector<std::string>> kTimingCommands = {
    {"-d", "IMAGE.TXT", "-dump", "-rw", "3", "-all"},
    {"-ww", "5", "0x1234", "-device=2F21", "-all"},
};

// Every register access of every adapter, per command, after discovery.
struct Taps {
  std::vector<std::vector<std::vector<LineAccess>>> accesses;  // [command][adapter]
  std::vector<std::vector<size_t>> discovery;                  // [command][adapter] accesses before the work
};

Taps run_tapped(bool parallel) {
  ScratchDir dir;
  std::string image;
  for (int k = 0; k < 256; ++k) image += "C0DE ";
  dir.write("IMAGE.TXT", image);
  sim::MachineConfig config = timing_bench();
  Taps taps;
  for (const std::vector<std::string>& command : kTimingCommands) {
    std::vector<size_t> discovery;
    std::vector<std::vector<LineAccess>> accesses;
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, command}) {
      TestMachine t(config);
      std::vector<std::unique_ptr<RegisterTap>> tap;
      for (size_t i = 0; i < config.adapters.size(); ++i) {
        sim::SimMachine::Adapter& a = t.machine.adapter(i);
        tap.push_back(std::make_unique<RegisterTap>(t.machine.clock(), *a.control));
        a.gate->attach(tap.back().get(), tap.back().get());
      }
      run_utility(t.platform(), args, RunSettings{parallel, dir.work_dir()});
      part_violations(t);
      for (size_t i = 0; i < config.adapters.size(); ++i) {
        if (args.empty()) discovery.push_back(tap[i]->accesses.size());
        else accesses.push_back(std::move(tap[i]->accesses));
      }
      if (!args.empty())
        for (size_t i = 0; i < config.adapters.size(); ++i)
          config.adapters[i].eeprom.words = t.machine.adapter(i).eeprom->words();
    }
    taps.accesses.push_back(std::move(accesses));
    taps.discovery.push_back(std::move(discovery));
  }
  return taps;
}

// How long each line was held, after discovery, against the part's limit;
// the number of holds of each kind.
std::map<std::string, int> check_held_lines(const Taps& taps) {
  std::map<std::string, int> seen;
  for (size_t c = 0; c < taps.accesses.size(); ++c) {
    for (size_t i = 0; i < taps.accesses[c].size(); ++i) {
      for (const HeldLine& h : held_lines(taps.accesses[c][i], taps.discovery[c][i])) {
        EXPECT_GE(h.held_ns, h.limit_ns)
            << "command " << c << ", adapter " << i + 1 << ": " << h.what << " before access " << h.at;
        ++seen[h.what];
      }
    }
  }
  return seen;
}

// How many times the ready status is polled depends on when the polls fall:
// a run of equal reads counts as one.
std::vector<LineAccess> without_repeated_reads(const std::vector<LineAccess>& accesses) {
  std::vector<LineAccess> kept;
  for (const LineAccess& a : accesses)
    if (a.write || kept.empty() || !(kept.back() == a)) kept.push_back(a);
  return kept;
}

TEST(ParallelRun, EachAdapterSeesItsOwnAccessesInOrderWithinThePartsLimits) {
  const Taps sequential = run_tapped(false);
  const Taps parallel = run_tapped(true);
  for (size_t c = 0; c < kTimingCommands.size(); ++c)
    for (size_t i = 0; i < sequential.accesses[c].size(); ++i)
      EXPECT_TRUE(without_repeated_reads(parallel.accesses[c][i]) ==
                  without_repeated_reads(sequential.accesses[c][i]))
          << "command " << c << ", adapter " << i + 1;

  // The part's limits hold for the run one after another too (the check is
  // right), the same lines were held in both runs, and every kind was met.
  const std::map<std::string, int> seen = check_held_lines(sequential);
  EXPECT_EQ(check_held_lines(parallel), seen);
  for (const char* what : {"select low", "select setup", "clock low", "clock high", "data setup", "data hold",
                           "data-out valid", "status valid"})
    EXPECT_GT(seen.count(what) ? seen.at(what) : 0, 0) << what;
}

}  // namespace
}  // namespace vornax::test
