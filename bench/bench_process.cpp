// Whole vornax-sim processes as a user runs them: start, machine file loaded,
// the utility's run, the machine file saved, exit. Each run is timed on the
// host's clock from fork to exit and set beside the simulated PC's own time
// for the same run (read from --stats), with the process's processor time: discovery of eight adapters, a
// 256-word image with its MAC address, and a dump. The machine file lives in a
// scratch directory under $VORNAX_BENCH_DIR (default: the current directory),
// which should be on a disk: on tmpfs the flush costs nothing.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "programs/vornax-sim/machine_file/machine_file.h"
#include "tests/support/sample_machines.h"
#include "tests/support/scratch_dir.h"

#ifndef VORNAX_SIM_PATH
#error "VORNAX_SIM_PATH must name the vornax-sim executable"
#endif

namespace vornax {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMachineFile = "m.json";
constexpr const char* kStatsFile = "stats.txt";
constexpr const char* kModelledLine = "modelled_seconds: ";
constexpr int kImageWords = 256;

// The scratch directory the processes run in, removed after the benchmarks.
class BenchDir : public test::ScratchDir {
 public:
  BenchDir() : ScratchDir(base()) {
    struct statfs info {};
    on_tmpfs_ = ::statfs(path().c_str(), &info) == 0 && info.f_type == TMPFS_MAGIC;
    if (on_tmpfs_)
      std::fprintf(stderr, "note: %s is on tmpfs, where flushing costs nothing; set VORNAX_BENCH_DIR to a directory "
                           "on a disk for figures a user sees\n", path().c_str());
  }
  bool on_tmpfs() const { return on_tmpfs_; }

 private:
  static std::string base() {
    const char* base = std::getenv("VORNAX_BENCH_DIR");
    return base ? base : ".";
  }
  bool on_tmpfs_ = false;
};

BenchDir& bench_dir() {
  static BenchDir dir;
  return dir;
}

struct ProcessRun {
  double host_s = 0;      // fork to exit on the host's clock
  double cpu_s = 0;       // the process's own processor time, user and system
  double modelled_s = 0;  // the simulated PC's time
  long peak_kib = 0;      // the process's peak resident memory
};

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// Runs vornax-sim --stats with `args` in the scratch directory, standard
// output discarded, and reads the modelled time from its standard error.
ProcessRun run_process(const std::vector<std::string>& args) {
  std::vector<std::string> all = {VORNAX_SIM_PATH, "--stats", std::string("--machine=") + kMachineFile};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  const std::string dir = bench_dir().path().string();
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    const int out = ::open("/dev/null", O_WRONLY);
    const int err = ::open(kStatsFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0) ::_exit(126);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
  ProcessRun run;
  run.host_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.cpu_s = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  run.peak_kib = usage.ru_maxrss;

  std::ifstream stats(bench_dir().at(kStatsFile));
  for (std::string line; std::getline(stats, line);)
    if (line.rfind(kModelledLine, 0) == 0) run.modelled_s = std::stod(line.substr(std::string(kModelledLine).size()));
  if (run.modelled_s <= 0) std::abort();
  return run;
}

// Each iteration starts from `machine` (written without a flush, outside the
// timing) after `prepare`, and times one whole process.
template <typename Prepare>
void process_bench(benchmark::State& state, const sim::MachineConfig& machine, const std::vector<std::string>& args,
                   Prepare prepare) {
  bench_dir();
  const std::string machine_text = sim::machine_to_json_text(machine);
  double host_s = 0, cpu_s = 0, modelled_s = 0;
  long peak_kib = 0;
  for (auto _ : state) {
    bench_dir().write(kMachineFile, machine_text);
    prepare();
    const ProcessRun run = run_process(args);
    state.SetIterationTime(run.host_s);
    host_s += run.host_s;
    cpu_s += run.cpu_s;
    peak_kib = std::max(peak_kib, run.peak_kib);
    modelled_s += run.modelled_s;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["modelled_ms"] = modelled_s / runs * 1e3;
  state.counters["host_ms"] = host_s / runs * 1e3;
  state.counters["modelled_over_host"] = modelled_s / host_s;
  // Processor time is what a loaded host does not stretch; the flush's wait is not in it.
  state.counters["cpu_ms"] = cpu_s / runs * 1e3;
  state.counters["peak_memory_kib"] = static_cast<double>(peak_kib);
  state.counters["on_tmpfs"] = bench_dir().on_tmpfs() ? 1 : 0;
}

// One family A adapter with 256 words.
sim::MachineConfig one_adapter() { return test::bench_of({test::sample_adapter(3, test::kFamilyADeviceId, 256, 3)}); }

void BM_ProcessDiscoverEightAdapters(benchmark::State& state) {
  process_bench(state, test::eight_adapter_bench(), {}, [] {});
}

// "IMAGE.TXT ADDRESSES.TXT -nic=1" on one family A adapter with 256 words.
void BM_ProcessImageAndMac256(benchmark::State& state) {
  bench_dir().write("IMAGE.TXT", test::counting_image_text(kImageWords));
  process_bench(state, one_adapter(), {"IMAGE.TXT", "ADDRESSES.TXT", "-nic=1"}, [] {
    bench_dir().write("ADDRESSES.TXT", "02AABBCCDD01\r\n");
    fs::remove(bench_dir().at("eelog.dat"));
  });
}

// "-nic=1 -dump" on one family A adapter with 256 words.
void BM_ProcessDump256(benchmark::State& state) {
  process_bench(state, one_adapter(), {"-nic=1", "-dump"}, [] {
    for (const auto& entry : fs::directory_iterator(bench_dir().path()))
      if (entry.path().extension() == ".EEP") fs::remove(entry.path());
  });
}

BENCHMARK(BM_ProcessDiscoverEightAdapters)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessImageAndMac256)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessDump256)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vornax

BENCHMARK_MAIN();
