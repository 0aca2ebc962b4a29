// What an EEPROM word costs on the simulated PC: host time per word written
// and per word read (the benchmark's own time per iteration), and the virtual
// time the protocol takes against the floor set by its own waits and, for a
// write, the part's programming time. The floor leaves out the register and
// timer accesses themselves, so virtual_over_floor shows what they add.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string_view>

#include "bench/protocol_floor.h"
#include "eeprom/microwire.h"
#include "eeprom/part_pacing.h"
#include "hw/wait_scheduler.h"
#include "platform/platform.h"
#include "sim/machine_config.h"
#include "programs/vornax-sim/sim_machine.h"
#include "tests/support/sample_machines.h"
#include "tests/support/test_machine.h"

namespace vornax {
namespace {

using bench::kProgramTimeNs;
using bench::kTickNs;
using bench::read_floor_ticks;
using bench::write_floor_ticks;

struct Bench {
  test::TestMachine test_machine;
  sim::SimMachine& machine;
  uint32_t reg;
  AccessMode mode;
  int16_t words;
  WaitScheduler scheduler;
  PartPacing pacing;

  // One adapter of the family, as a BIOS leaves it, with a part of 2^address_bits words.
  static sim::MachineConfig config(sim::AdapterFamily family, int address_bits) {
    const uint16_t device_id = family == sim::AdapterFamily::A ? test::kFamilyADeviceId : test::kFamilyBDeviceId;
    sim::AdapterConfig adapter = test::enabled(test::sample_adapter(3, device_id, 1 << address_bits, 1));
    adapter.eeprom.program_time_ns = kProgramTimeNs;
    return test::bench_of({adapter});
  }

  Bench(sim::AdapterFamily family, int address_bits)
      : test_machine(config(family, address_bits), test::TestConsole::Keep::kNothing),
        machine(test_machine.machine),
        reg(machine.adapter(0).register_address),
        mode(family == sim::AdapterFamily::A ? kFamilyAAccess : kFamilyBAccess),
        words(static_cast<int16_t>(1 << address_bits)),
        scheduler(machine.platform().timer),
        pacing(scheduler) {}

  EepromDevice eeprom() { return EepromDevice{machine.platform(), reg, words, mode, pacing}; }
  // One operation as a run of one lane, as the utility runs it.
  template <typename T>
  T run(Task<T> operation) {
    return scheduler.run_alone(std::move(operation));
  }
};

void report(benchmark::State& state, Bench& b, uint64_t virtual_ns, uint64_t words_done,
            uint64_t floor_ticks) {
  const double virtual_us = static_cast<double>(virtual_ns) / 1000.0 / static_cast<double>(words_done);
  const double floor_us = static_cast<double>(floor_ticks * kTickNs) / 1000.0;
  state.SetItemsProcessed(static_cast<int64_t>(words_done));
  state.counters["virtual_us_per_word"] = virtual_us;
  state.counters["floor_us_per_word"] = floor_us;
  state.counters["virtual_over_floor"] = virtual_us / floor_us;
  state.counters["violations"] = static_cast<double>(b.machine.violations());
}

sim::AdapterFamily family_of(const benchmark::State& state) {
  return state.range(0) == 0 ? sim::AdapterFamily::A : sim::AdapterFamily::B;
}

void BM_EepromWriteWord(benchmark::State& state) {
  Bench b(family_of(state), static_cast<int>(state.range(1)));
  const uint64_t start = b.machine.clock().now_ns();
  uint64_t n = 0;
  for (auto _ : state) {
    const auto address = static_cast<uint16_t>(n % static_cast<uint64_t>(b.words));
    benchmark::DoNotOptimize(b.run(eeprom_write_word(b.eeprom(), address, static_cast<uint16_t>(n * 0x9E37))));
    ++n;
  }
  report(state, b, b.machine.clock().now_ns() - start, n, write_floor_ticks(static_cast<int>(state.range(1))));
}

void BM_EepromReadWord(benchmark::State& state) {
  Bench b(family_of(state), static_cast<int>(state.range(1)));
  const uint64_t start = b.machine.clock().now_ns();
  uint64_t n = 0;
  uint16_t out = 0;
  for (auto _ : state) {
    b.run(eeprom_read_words(b.eeprom(), static_cast<uint16_t>(n % static_cast<uint64_t>(b.words)), &out, 1));
    benchmark::DoNotOptimize(out);
    ++n;
  }
  report(state, b, b.machine.clock().now_ns() - start, n, read_floor_ticks(static_cast<int>(state.range(1))));
}

// Arguments: family (0 = A, port; 1 = B, memory), address bits.
BENCHMARK(BM_EepromWriteWord)->ArgNames({"family", "bits"})->Args({0, 6})->Args({0, 8})->Args({1, 6});
BENCHMARK(BM_EepromReadWord)->ArgNames({"family", "bits"})->Args({0, 6})->Args({0, 8})->Args({1, 6});

}  // namespace
}  // namespace vornax

BENCHMARK_MAIN();
