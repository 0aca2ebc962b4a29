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
#include "tests/support/sample_machines.h"
#include "tests/support/test_machine.h"

namespace {

using vornax::Platform;
namespace sim = vornax::sim;

constexpr double kRequiredRatio = 20.0;
constexpr uint32_t kClockLine = 0x01;  // toggled with select low: the part ignores it

// A family A adapter, then a family B adapter, as a BIOS leaves them.
sim::MachineConfig two_adapters() {
  using namespace vornax::test;
  return bench_of({enabled(sample_adapter(3, kFamilyADeviceId, 64, 1)),
                   enabled(sample_adapter(4, kFamilyBDeviceId, 64, 2))});
}

// Runs `step` over and over on adapter `adapter`'s register and reports
// virtual time, host time and ratio.
void run(benchmark::State& state, size_t adapter, const std::function<void(Platform&, uint32_t reg)>& step) {
  vornax::test::TestMachine test_machine(two_adapters(), vornax::test::TestConsole::Keep::kNothing);
  sim::SimMachine& machine = test_machine.machine;
  Platform& p = machine.platform();
  const uint32_t reg = machine.adapter(adapter).register_address;
  const uint64_t virtual_start = machine.clock().now_ns();
  const auto host_start = std::chrono::steady_clock::now();
  for (auto _ : state) step(p, reg);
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
  run(state, 0, [](Platform& p, uint32_t port) {
    const uint32_t value = vornax::reg_read(p, port, vornax::kFamilyAAccess);
    vornax::reg_write(p, port, value ^ kClockLine, vornax::kFamilyAAccess);
    vornax::delay_ticks(p, 2);
  });
}

// The same on a family B adapter: every access is a switch into protected mode.
void BM_FamilyBClockEdges(benchmark::State& state) {
  run(state, 1, [](Platform& p, uint32_t address) {
    const uint32_t value = vornax::reg_read(p, address, vornax::kFamilyBAccess);
    vornax::reg_write(p, address, value ^ kClockLine, vornax::kFamilyBAccess);
    vornax::delay_ticks(p, 2);
  });
}

// The longest wait in use, and a configuration read.
void BM_WaitsAndConfigReads(benchmark::State& state) {
  run(state, 0, [](Platform& p, uint32_t) {
    vornax::delay_us(p, 100);
    benchmark::DoNotOptimize(vornax::Conf1Access(p.ports, p.memory).read(0, 3, 0, 0x00));
  });
}

BENCHMARK(BM_FamilyAClockEdges)->MinTime(0.5);
BENCHMARK(BM_FamilyBClockEdges)->MinTime(0.5);
BENCHMARK(BM_WaitsAndConfigReads)->MinTime(0.5);

}  // namespace

BENCHMARK_MAIN();
