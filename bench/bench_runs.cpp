// Whole runs of the utility on the simulated PC: the discovery of eight
// adapters, a 256-word image with its MAC address programmed, and a dump.
// For each: host time (the benchmark's own), virtual time, virtual time over
// the host time, virtual time over the floor that the protocol's own waits and
// the part's programming time set, and the process's peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/protocol_floor.h"
#include "pci/discovery.h"
#include "programs/vornax-sim/sim_machine.h"
#include "tests/support/run_utility.h"
#include "tests/support/sample_machines.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_calendar.h"
#include "tests/support/test_console.h"

namespace vornax {
namespace {

using namespace vornax::bench;
using test::ScratchDir;

// Discovery's EEPROM work for one adapter: size detection (family A), the
// checksum word, three MAC words, two PWA words, and the settle wait.
uint64_t discovery_floor_ns(const sim::AdapterConfig& a, uint64_t spin_ns) {
  uint64_t ticks = 6 * read_floor_ticks(a.eeprom.address_bits) + kInitSettleTicks;
  uint64_t ns = 0;
  if (a.family == sim::AdapterFamily::A) {
    ticks += detect_size_floor_ticks(a.eeprom.address_bits);
    ns += kDetectSizeSpins * spin_ns;
  }
  return ns + ticks * kTickNs;
}

uint64_t peak_memory_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<uint64_t>(usage.ru_maxrss);
}

void report(benchmark::State& state, uint64_t virtual_ns, double host_ns, uint64_t floor_ns, uint64_t runs) {
  state.counters["virtual_ms"] = static_cast<double>(virtual_ns) / 1e6 / static_cast<double>(runs);
  state.counters["floor_ms"] = static_cast<double>(floor_ns) / 1e6;
  state.counters["virtual_over_host"] = static_cast<double>(virtual_ns) / host_ns;
  state.counters["virtual_over_floor"] =
      static_cast<double>(virtual_ns) / static_cast<double>(runs) / static_cast<double>(floor_ns);
  state.counters["peak_memory_kib"] = static_cast<double>(peak_memory_kib());
}

// Times one piece of work per iteration on a fresh machine; the machine's
// construction and destruction are outside the timing.
template <typename Work>
void run_bench(benchmark::State& state, const sim::MachineConfig& config, uint64_t floor_ns, Work work) {
  test::TestConsole console(test::TestConsole::Keep::kNothing);
  test::TestCalendar calendar;
  uint64_t virtual_ns = 0;
  double host_ns = 0;
  uint64_t runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto m = std::make_unique<sim::SimMachine>(config, console, calendar);
    const uint64_t start = m->clock().now_ns();
    state.ResumeTiming();
    const auto host_start = std::chrono::steady_clock::now();
    work(*m);
    host_ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - host_start).count();
    virtual_ns += m->clock().now_ns() - start;
    ++runs;
    if (m->violations() != 0) state.SkipWithError("protocol violations on the simulated PC");
    state.PauseTiming();
    m.reset();  // taking the machine down is no more part of the run than building it
    state.ResumeTiming();
  }
  report(state, virtual_ns, host_ns, floor_ns, runs);
}

int run(sim::SimMachine& m, const ScratchDir& scratch, std::vector<std::string> args) {
  return test::run_utility(m.platform(), std::move(args), RunSettings{false, scratch.work_dir()});
}

// One family A adapter with 256 words.
sim::MachineConfig one_adapter() { return test::bench_of({test::sample_adapter(3, test::kFamilyADeviceId, 256, 3)}); }

void BM_DiscoverEightAdapters(benchmark::State& state) {
  const sim::MachineConfig config = test::eight_adapter_bench();
  uint64_t floor_ns = 0;
  for (const sim::AdapterConfig& a : config.adapters) floor_ns += discovery_floor_ns(a, config.costs.spin_ns);
  run_bench(state, config, floor_ns, [](sim::SimMachine& m) {
    AdapterTable table;
    if (discover_adapters(m.platform(), 0, table) != 8) std::abort();
  });
}

// "IMAGE.TXT ADDRESSES.TXT -nic=1" on one family A adapter with 256 words:
// discovery, words 3 to 255, the checksum, words 0 to 2, the checksum, the MAC read back.
void BM_ProgramImageAndMac256(benchmark::State& state) {
  ScratchDir scratch;
  scratch.write("IMAGE.TXT", test::counting_image_text(256));
  const sim::MachineConfig config = one_adapter();
  const uint64_t writes = 253 + 1 + 3 + 1;
  const uint64_t ticks = writes * write_floor_ticks(8) + 2 * read_floor_ticks(8, 256) + 3 * read_floor_ticks(8);
  const uint64_t floor_ns = ticks * kTickNs + discovery_floor_ns(config.adapters[0], config.costs.spin_ns);
  run_bench(state, config, floor_ns, [&scratch](sim::SimMachine& m) {
    // A fresh address file and no log: the log would record the address as handed out.
    scratch.write("ADDRESSES.TXT", "02AABBCCDD01\r\n");
    std::filesystem::remove(scratch.at("eelog.dat"));
    if (run(m, scratch, {"IMAGE.TXT", "ADDRESSES.TXT", "-nic=1"}) != 0) std::abort();
  });
}

// "-nic=1 -dump" on one family A adapter with 256 words: discovery and one read of all words.
void BM_Dump256(benchmark::State& state) {
  ScratchDir scratch;
  const sim::MachineConfig config = one_adapter();
  const uint64_t floor_ns =
      read_floor_ticks(8, 256) * kTickNs + discovery_floor_ns(config.adapters[0], config.costs.spin_ns);
  run_bench(state, config, floor_ns, [&scratch](sim::SimMachine& m) {
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path()))
      if (entry.path().extension() == ".EEP") std::filesystem::remove(entry.path());
    if (run(m, scratch, {"-nic=1", "-dump"}) != 0) std::abort();
  });
}

BENCHMARK(BM_DiscoverEightAdapters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgramImageAndMac256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dump256)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vornax

BENCHMARK_MAIN();
