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

namespace {

using vornax::kTickNanoseconds;

// Ports, memory, console and calendar that the waits never use.
struct Unused : vornax::PortIo, vornax::PhysicalMemory, vornax::Console, vornax::Calendar {
  uint8_t in8(uint16_t) override { return 0xFF; }
  uint16_t in16(uint16_t) override { return 0xFFFF; }
  uint32_t in32(uint16_t) override { return 0xFFFFFFFF; }
  void out8(uint16_t, uint8_t) override {}
  void out16(uint16_t, uint16_t) override {}
  void out32(uint16_t, uint32_t) override {}
  uint8_t read8(uint32_t) override { return 0xFF; }
  uint16_t read16(uint32_t) override { return 0xFFFF; }
  uint32_t read32(uint32_t) override { return 0xFFFFFFFF; }
  void write8(uint32_t, uint8_t) override {}
  void write16(uint32_t, uint16_t) override {}
  void write32(uint32_t, uint32_t) override {}
  uint8_t bios_read8(uint32_t) override { return 0xFF; }
  void write(std::string_view) override {}
  void clear_screen() override {}
  bool key_available() override { return false; }
  void read_key() override {}
  vornax::LocalDate today() override { return {}; }
};

struct NoPci : vornax::PciConfigAccess {
  bool detect() override { return false; }
  uint32_t read(uint16_t, uint16_t, uint16_t, uint16_t) override { return 0xFFFFFFFF; }
  void write(uint16_t, uint16_t, uint16_t, uint16_t, uint32_t) override {}
};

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
  Unused unused;
  NoPci no_pci;
  vornax::Platform platform{unused, unused, timer, unused, unused, no_pci};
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
