// How fast the simulated PC runs against the hardware it models: long runs of
// timer waits and EEPROM control register accesses (port and, through the
// switch into protected mode, physical memory), each reported as virtual time,
// host time and their ratio. The simulation should stay at least 20 times
// faster than the machine it models.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

#include "hw/register_access.h"
#include "hw/timing.h"
#include "pci/conf1_access.h"
#include "programs/vornax-sim/sim_machine.h"

namespace {

using vornax::Platform;
namespace sim = vornax::sim;

constexpr double kRequiredRatio = 20.0;
constexpr uint32_t kClockLine = 0x01;  // toggled with select low: the part ignores it

class NullConsole : public vornax::Console {
 public:
  void write(std::string_view) override {}
  void clear_screen() override {}
  bool key_available() override { return false; }
  void read_key() override {}
};

class NullCalendar : public vornax::Calendar {
 public:
  vornax::LocalDate today() override { return {}; }
};

sim::MachineConfig two_adapters() {
  sim::MachineConfig config;
  sim::AdapterConfig a;
  a.pci.command = 0x0007;
  sim::AdapterConfig b = a;
  b.pci.device = 4;
  b.pci.device_id = 0x2F21;
  b.pci.bars = {0xFEAFF000, 0, 0, 0, 0, 0};
  b.family = sim::AdapterFamily::B;
  config.adapters = {a, b};
  return config;
}

// Runs `step` over and over and reports virtual time, host time and ratio.
void run(benchmark::State& state, const std::function<void(Platform&)>& step) {
  NullConsole console;
  NullCalendar calendar;
  sim::SimMachine machine(two_adapters(), console, calendar);
  Platform& p = machine.platform();
  const uint64_t virtual_start = machine.clock().now_ns();
  const auto host_start = std::chrono::steady_clock::now();
  for (auto _ : state) step(p);
  const auto host_ns = static_cast<double>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - host_start).count());
  const auto virtual_ns = static_cast<double>(machine.clock().now_ns() - virtual_start);
  const double ratio = host_ns > 0 ? virtual_ns / host_ns : 0;
  state.counters["virtual_ns"] = benchmark::Counter(virtual_ns, benchmark::Counter::kAvgIterations);
  state.counters["host_ns"] = benchmark::Counter(host_ns, benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = ratio;
  if (machine.violations() != 0) state.SkipWithError("the simulated devices counted protocol violations");
  // Judged on optimised builds; a debug build runs several times slower.
  if (ratio < kRequiredRatio) state.SetLabel("SLOWER THAN 20x REAL TIME");
}

// One clocked bit of the EEPROM protocol on a family A adapter: read-modify-
// write of the 8-bit port, then the two-tick wait.
void BM_FamilyAClockEdges(benchmark::State& state) {
  run(state, [](Platform& p) {
    const uint32_t port = 0xE000 + 0x0E;
    const uint32_t value = vornax::reg_read(p, port, vornax::kFamilyAAccess);
    vornax::reg_write(p, port, value ^ kClockLine, vornax::kFamilyAAccess);
    vornax::delay_ticks(p, 2);
  });
}

// The same on a family B adapter: every access is a switch into protected mode.
void BM_FamilyBClockEdges(benchmark::State& state) {
  run(state, [](Platform& p) {
    const uint32_t address = 0xFEAFF000 + 0x10;
    const uint32_t value = vornax::reg_read(p, address, vornax::kFamilyBAccess);
    vornax::reg_write(p, address, value ^ kClockLine, vornax::kFamilyBAccess);
    vornax::delay_ticks(p, 2);
  });
}

// The longest wait in use, and a configuration read.
void BM_WaitsAndConfigReads(benchmark::State& state) {
  run(state, [](Platform& p) {
    vornax::delay_us(p, 100);
    benchmark::DoNotOptimize(vornax::Conf1Access(p.ports, p.memory).read(0, 3, 0, 0x00));
  });
}

BENCHMARK(BM_FamilyAClockEdges)->MinTime(0.5);
BENCHMARK(BM_FamilyBClockEdges)->MinTime(0.5);
BENCHMARK(BM_WaitsAndConfigReads)->MinTime(0.5);

}  // namespace

BENCHMARK_MAIN();
