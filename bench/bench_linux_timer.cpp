// How much longer than asked the waits last on real Linux: delay_ticks on the
// count MonotonicTimer derives from CLOCK_MONOTONIC. Safe anywhere: it only
// reads the clock, never a port or physical memory.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "hw/timing.h"
#include "platform/linux/monotonic_timer.h"
#include "platform/linux/real_linux_system.h"
#include "tests/support/recording_platform.h"

namespace {

using vornax::kTickNanoseconds;

double percentile(std::vector<double>& values, double fraction) {
  auto at = values.begin() + static_cast<std::ptrdiff_t>(fraction * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), at, values.end());
  return *at;
}

// Overshoot: the wall time of one delay_ticks(n) call minus n x 838 ns, as the
// caller sees it (including the first reading's possible hold).
void BM_DelayTicksOvershoot(benchmark::State& state) {
  const auto n = static_cast<uint16_t>(state.range(0));
  vornax::RealLinuxSystem sys;
  vornax::MonotonicTimer timer(sys);
  vornax::test::RecordingPlatform unused;  // ports, memory, console, calendar and PCI: the waits use none
  vornax::Platform platform = unused.around(timer);
  std::vector<double> overshoot_ns;
  overshoot_ns.reserve(1 << 16);
  for (auto _ : state) {
    auto began = std::chrono::steady_clock::now();
    vornax::delay_ticks(platform, n);
    auto lasted = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - began).count();
    overshoot_ns.push_back(lasted - static_cast<double>(n) * kTickNanoseconds);
  }
  double shortest = *std::min_element(overshoot_ns.begin(), overshoot_ns.end());
  state.counters["overshoot_min_ns"] = shortest;
  state.counters["overshoot_median_ns"] = percentile(overshoot_ns, 0.5);
  state.counters["overshoot_p99_ns"] = percentile(overshoot_ns, 0.99);
}
BENCHMARK(BM_DelayTicksOvershoot)->Arg(1)->Arg(2)->Arg(10)->Arg(50)->Arg(100);

// The cost of one reading of the derived count right after a drop (no hold).
void BM_ClockReading(benchmark::State& state) {
  vornax::RealLinuxSystem sys;
  for (auto _ : state) benchmark::DoNotOptimize(sys.monotonic_ns());
}
BENCHMARK(BM_ClockReading);

}  // namespace

BENCHMARK_MAIN();
