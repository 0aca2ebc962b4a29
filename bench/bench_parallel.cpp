// A production fixture of 1, 2, 4 and 8 family A adapters with 256-word parts:
// "-all IMAGE.TXT ADDRESSES.TXT" one adapter after another and in parallel
// (--parallel). For each: the modelled time of the run, that time over the
// modelled time of one adapter alone, and the host time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/run_utility.h"
#include "tests/support/sample_machines.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_machine.h"

namespace vornax {
namespace {

using test::ScratchDir;

// Family A adapters with 256-word parts.
sim::MachineConfig fixture(int adapters) {
  std::vector<sim::AdapterConfig> a;
  for (uint8_t i = 0; i < adapters; ++i) a.push_back(test::sample_adapter(3 + i, test::kFamilyADeviceId, 256, 3 + i));
  return test::bench_of(a);
}

// Modelled nanoseconds of one whole run.
uint64_t run_fixture(const ScratchDir& scratch, int adapters, bool parallel, double* host_ns = nullptr) {
  std::string addresses;
  for (int i = 0; i < adapters; ++i) addresses += "02AABBCCDD0" + std::to_string(i) + "\r\n";
  scratch.write("ADDRESSES.TXT", addresses);
  scratch.write("eelog.dat", addresses);
  test::TestMachine m(fixture(adapters), test::TestConsole::Keep::kNothing);
  const auto start = std::chrono::steady_clock::now();
  if (test::run_utility(m.platform(), {"IMAGE.TXT", "eelog.dat", "-all"}, RunSettings{parallel, scratch.work_dir()}) != 0)
    std::abort();
  if (host_ns) *host_ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  if (m.machine.violations() != 0) std::abort();
  return m.machine.clock().now_ns();
}

void BM_AllAdapters(benchmark::State& state) {
  const int adapters = static_cast<int>(state.range(0));
  const bool parallel = state.range(1) != 0;
  ScratchDir scratch;
  scratch.write("IMAGE.TXT", test::counting_image_text(256));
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
