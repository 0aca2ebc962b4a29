// A production fixture of 1, 2, 4 and 8 family A adapters with 256-word parts:
// "-all IMAGE.TXT ADDRESSES.TXT" one adapter after another and in parallel
// (--parallel). For each: the modelled time of the run, that time over the
// modelled time of one adapter alone, and the host time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/run_sequence.h"
#include "bench/bench_machines.h"
#include "bench/protocol_floor.h"
#include "bench/scratch_dir.h"
#include "programs/vornax-sim/sim_machine.h"

namespace vornax {
namespace {

// Family A adapters with 256-word parts.
sim::MachineConfig fixture(int adapters) {
  std::vector<sim::AdapterConfig> a;
  for (int i = 0; i < adapters; ++i) a.push_back(bench::adapter(static_cast<uint8_t>(3 + i), false, 8));
  return bench::machine(a);
}

void write_image(const bench::Scratch& scratch) {
  std::ofstream image(scratch.at("IMAGE.TXT"));
  for (int k = 0; k < 256; ++k) image << std::hex << (0x1000 + k) << (k % 8 == 7 ? "\r\n" : " ");
}

// Modelled nanoseconds of one whole run.
uint64_t run_fixture(const bench::Scratch& scratch, int adapters, bool parallel, double* host_ns = nullptr) {
  {
    std::ofstream addresses(scratch.at("ADDRESSES.TXT"));
    for (int i = 0; i < adapters; ++i) addresses << "02AABBCCDD0" << i << "\r\n";
  }
  bench::NullConsole console;
  bench::NullCalendar calendar;
  sim::SimMachine m(fixture(adapters), console, calendar);
  std::vector<std::string> args = {"vornax", "IMAGE.TXT", "eelog.dat", "-all"};
  std::filesystem::copy_file(scratch.at("ADDRESSES.TXT"), scratch.at("eelog.dat"),
                             std::filesystem::copy_options::overwrite_existing);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const RunSettings settings{parallel, scratch.work_dir()};
  if (run_program(m.platform(), static_cast<int>(args.size()), argv.data(), settings) != 0) std::abort();
  if (host_ns) *host_ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  if (m.violations() != 0) std::abort();
  return m.clock().now_ns();
}

void BM_AllAdapters(benchmark::State& state) {
  const int adapters = static_cast<int>(state.range(0));
  const bool parallel = state.range(1) != 0;
  bench::Scratch scratch;
  write_image(scratch);
  const double one_alone_ns = static_cast<double>(run_fixture(scratch, 1, false));
  uint64_t modelled_ns = 0;
  double host_ns = 0;
  for (auto _ : state) {
    double host = 0;
    modelled_ns = run_fixture(scratch, adapters, parallel, &host);
    host_ns += host;
  }
  state.counters["modelled_s"] = static_cast<double>(modelled_ns) / 1e9;
  state.counters["over_one_alone"] = static_cast<double>(modelled_ns) / one_alone_ns;
  state.counters["host_ms"] = host_ns / 1e6 / static_cast<double>(state.iterations());
}

BENCHMARK(BM_AllAdapters)
    ->ArgNames({"adapters", "parallel"})
    ->ArgsProduct({{1, 2, 4, 8}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace vornax

BENCHMARK_MAIN();
