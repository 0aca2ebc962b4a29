// The vornax-sim executable: the utility on a simulated PC whose build and
// EEPROM contents live in a machine file. Each run takes the machine file's
// lock, loads (or first creates) the machine, runs the utility with the
// remaining arguments, journals every completed EEPROM programming cycle and
// folds them into the machine file at the end.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <tuple>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/run_sequence.h"
#include "platform/host_calendar.h"
#include "platform/host_console.h"
#include "platform/host_name.h"
#include "programs/record_option.h"
#include "programs/front_options.h"
#include "programs/vornax-sim/address_step_kill.h"
#include "programs/vornax-sim/fixed_calendar.h"
#include "programs/vornax-sim/machine_file/durable_write.h"
#include "programs/vornax-sim/machine_file/eeprom_persistence.h"
#include "programs/vornax-sim/machine_file/machine_file.h"
#include "programs/vornax-sim/machine_file/machine_file_lock.h"
#include "programs/vornax-sim/machine_file/machine_file_path.h"
#include "programs/vornax-sim/machine_file/machine_journal.h"
#include "programs/vornax-sim/machine_file/plain_machine_files.h"
#include "programs/vornax-sim/machine_report.h"
#include "programs/vornax-sim/run_stats.h"
#include "programs/vornax-sim/sim_command_line.h"
#include "sim/default_machine.h"
#include "sim/sim_fault.h"
#include "programs/vornax-sim/sim_machine.h"
#include "sim/vcd_trace.h"

namespace {

using namespace vornax;
using namespace vornax::sim;

constexpr int kExitOk = 0;
constexpr int kExitCodeMask = 0xFF;
constexpr const char* kFaultPrefix = "simulated PC fault: ";

#ifndef VORNAX_VERSION
#define VORNAX_VERSION "unknown"
#endif

int usage_error(const std::string& message) {
  std::fprintf(stderr, "vornax-sim: %s\n", message.c_str());
  return kExitUsage;
}

// A machine file (or journal) that cannot be read or does not describe a machine.
int machine_refused(const std::string& message) {
  std::fprintf(stderr, "vornax-sim: %s\n", message.c_str());
  return kExitMachineRefused;
}

int save_error(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "\nvornax-sim: cannot save the machine: %s\n", message.c_str());
  return kExitCannotSave;
}

bool file_exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// The built-in bench written to the machine file. A journal of the machine it
// replaces goes first: a run killed in between leaves the old machine whole.
LoadedMachine write_bench(const std::string& real_file) {
  LoadedMachine bench{default_machine(), {}, {}};
  bench.text = machine_to_json_text(bench.config);
  remove_journal(real_file);
  write_file_durably(real_file, bench.text);
  return bench;
}

// The machine in the file; on first use the file is made from the bench.
LoadedMachine load_or_create(const std::string& real_file, const std::string& shown_name) {
  if (!file_exists(real_file)) {
    LoadedMachine bench = write_bench(real_file);
    std::fprintf(stderr, "vornax-sim: created %s with the built-in bench (--reset-machine restores it)\n",
                 shown_name.c_str());
    return bench;
  }
  return load_machine(real_file);
}

// Attaches every adapter's EEPROM lines to the trace. All wires are declared
// before the first is attached: attaching records the lines' levels, which
// writes the header.
void attach_trace(SimMachine& machine, VcdTrace& trace) {
  std::vector<VcdTrace::WireSet> wires;
  for (size_t i = 0; i < machine.adapter_count(); ++i) {
    const PciFunctionConfig& f = machine.adapter(i).config.pci;
    wires.push_back(trace.add_adapter(f.bus, f.device, f.function));
  }
  for (size_t i = 0; i < machine.adapter_count(); ++i) machine.adapter(i).control->attach_trace(trace, wires[i]);
}

std::string fault_text(const Fault& fault) {
  std::string text = fault.what();
  if (text.rfind(kFaultPrefix, 0) == 0) text.erase(0, std::char_traits<char>::length(kFaultPrefix));
  return text;
}

// The end of a run whose trace could not be written in full: the utility's
// work is done and saved, only the record of it is short.
int trace_error(const SimOptions& options, const VcdTrace& trace, int code) {
  std::fprintf(stderr,
               "\nvornax-sim: the trace %s could not be written in full: %s. It ends early. The utility's run "
               "was complete (exit code %d) and the machine file is saved; free space there, or give another "
               "--trace file, to record it again.\n",
               options.trace_file.c_str(), std::strerror(trace.error()), code);
  return kExitCannotSave;
}

// The interface the machine file names for each adapter, as the kernel would
// have named it on the bench it was captured from.
std::function<std::optional<std::string>(const BoardRecord&)> machine_interfaces(const MachineConfig& config) {
  std::map<std::tuple<int, int, int>, std::string> names;
  for (const AdapterConfig& a : config.adapters)
    if (!a.interface.empty()) names[{a.pci.bus, a.pci.device, a.pci.function}] = a.interface;
  return [names](const BoardRecord& board) -> std::optional<std::string> {
    const auto found = names.find({board.bus, board.device, board.function});
    if (found == names.end()) return std::nullopt;
    return found->second;
  };
}

int run_utility(const SimOptions& options, const std::string& real_file, const LoadedMachine& loaded,
                std::chrono::steady_clock::time_point started) {
  HostConsole console;
  HostCalendar host_calendar;
  FixedDateCalendar fixed_calendar(options.date);
  Calendar& calendar = options.date_given ? static_cast<Calendar&>(fixed_calendar) : host_calendar;

  std::unique_ptr<SimMachine> machine;
  try {
    machine = std::make_unique<SimMachine>(loaded.config, console, calendar);
  } catch (const std::invalid_argument& refused) {
    return machine_refused(options.machine_file + ": " + refused.what());
  }
  std::optional<EepromPersistence> persistence;
  try {
    persistence.emplace(real_file, loaded);
  } catch (const SaveError& failed) {
    return save_error(failed.what());
  }
  persistence->attach(*machine);
  persistence->kill_after_cycles(options.kill_after_cycles);
  if (options.kill_in_address_step) kill_in_address_step(*options.kill_in_address_step);

  std::unique_ptr<VcdTrace> trace;
  if (!options.trace_file.empty()) {
    trace = std::make_unique<VcdTrace>(machine->clock(), options.trace_file);
    if (!trace->ok()) return usage_error("--trace=" + options.trace_file + ": the file cannot be created");
    attach_trace(*machine, *trace);
  }

  std::unique_ptr<RecordFile> record;
  if (!options.record_file.empty()) {
    std::string why;
    record = open_record(options.record_file,
                         RecordSource{"vornax-sim", VORNAX_VERSION, host_node_name(), calendar,
                                      machine_interfaces(loaded.config), console},
                         why);
    if (!record) return usage_error("--record=" + options.record_file + ": the file cannot be opened for appending: " + why);
  }

  UtilityArgs args("vornax", options.utility_args);
  RunSettings settings{options.parallel};
  settings.recorder = record.get();
  settings.verify_image = options.verify_image;
  int code = kExitOk;
  try {
    code = run_program(machine->platform(), args.argc(), args.argv.data(), settings) & kExitCodeMask;
    std::fflush(stdout);
  } catch (const Fault& fault) {
    std::fflush(stdout);
    std::fprintf(stderr, "\nvornax-sim: simulation fault: %s\n", fault_text(fault).c_str());
    code = kExitSimulationFault;
  } catch (const SaveError& failed) {
    code = save_error(failed.what());
  }
  // Every cycle that completed goes into the machine file, whatever ended the run.
  try {
    persistence->finish();
  } catch (const SaveError& failed) {
    code = save_error(failed.what());
  }
  if (trace && !trace->close() && code != kExitCannotSave) code = trace_error(options, *trace, code);
  code = close_record(record.get(), code);

  if (options.stats) {
    const RunStats stats{
        .modelled_ns = machine->clock().now_ns(),
        .host_ns = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                             std::chrono::steady_clock::now() - started)
                                             .count()),
        .programming_cycles = persistence->cycles_saved(),
        .register_accesses = machine->bus().register_accesses(),
    };
    // On a terminal the utility's last line may lack its line feed.
    if (::isatty(STDOUT_FILENO) && ::isatty(STDERR_FILENO)) std::fputc('\n', stderr);
    std::fputs(stats_text(stats).c_str(), stderr);
  }
  return code;
}

int run(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();
  SimOptions options;
  try {
    options = parse_sim_command_line(argc, argv);
  } catch (const SimUsageError& bad) {
    usage_error(bad.what());
    std::fprintf(stderr, "Try 'vornax-sim --help'.\n");
    return kExitUsage;
  }
  if (options.help) {
    std::fputs(sim_help_text().c_str(), stdout);
    return kExitOk;
  }
  if (options.version) {
    std::fputs(sim_version_text().c_str(), stdout);
    return kExitOk;
  }

  std::string real_file;
  try {
    real_file = real_machine_file(options.machine_file);
    check_machine_files_are_plain(real_file, options.machine_file);
  } catch (const MachinePathError& wrong) {
    return machine_refused(wrong.what());
  }
  std::optional<MachineFileLock> lock;
  try {
    lock.emplace(real_file, options.machine_file, stderr);
  } catch (const SaveError& failed) {
    // A directory that is not there is a wrong --machine value, not a failed save.
    if (failed.error() == ENOENT || failed.error() == ENOTDIR)
      return usage_error("--machine=" + options.machine_file + ": no such directory");
    return save_error(failed.what());
  }
  LoadedMachine loaded;
  try {
    if (options.reset_machine) {
      loaded = write_bench(real_file);
      std::fprintf(stderr, "vornax-sim: wrote the built-in bench to %s\n", options.machine_file.c_str());
      if (!options.show_machine) return kExitOk;
    } else {
      loaded = load_or_create(real_file, options.machine_file);
    }
  } catch (const SaveError& failed) {
    return save_error(failed.what());
  } catch (const MachineFileError& wrong) {
    return machine_refused(options.machine_file + ": " + wrong.what());
  }

  if (options.show_machine) {
    std::fputs(machine_report(loaded.config, options.machine_file).c_str(), stdout);
    return kExitOk;
  }
  return run_utility(options, real_file, loaded, started);
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
