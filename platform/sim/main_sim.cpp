// The vornax-sim executable: the utility on a simulated PC whose build and
// EEPROM contents live in a machine file. Each run takes the machine file's
// lock, loads (or first creates) the machine, runs the utility with the
// remaining arguments, and saves every completed EEPROM programming cycle.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/run_sequence.h"
#include "platform/host_calendar.h"
#include "platform/host_console.h"
#include "platform/sim/address_step_kill.h"
#include "platform/sim/default_machine.h"
#include "platform/sim/durable_write.h"
#include "platform/sim/eeprom_persistence.h"
#include "platform/sim/fixed_calendar.h"
#include "platform/sim/machine_file.h"
#include "platform/sim/machine_file_lock.h"
#include "platform/sim/machine_report.h"
#include "platform/sim/run_stats.h"
#include "platform/sim/sim_command_line.h"
#include "platform/sim/sim_fault.h"
#include "platform/sim/sim_machine.h"
#include "platform/sim/vcd_trace.h"

namespace {

using namespace vornax;
using namespace vornax::sim;

// Turns a command line into one run of the utility on a simulated machine. run parses the options,
// answers help and version at once, then takes the lock before it reads or writes the machine
// file, and holds it until it returns. The loaded configuration goes to run_utility, which builds
// the machine, hooks in the saving of EEPROM cycles and the optional trace, and only then starts
// the program. Usage errors, failed saves and simulation faults each end as a message on standard
// error and an exit code.
constexpr int kExitOk = 0;
// An exit status carries eight bits, so the utility's code is cut to them: 256 would become 0, and
// -1 would become 255.
constexpr int kExitCodeMask = 0xFF;
constexpr const char* kFaultPrefix = "simulated PC fault: ";

int usage_error(const std::string& message) {
  std::fprintf(stderr, "vornax-sim: %s\n", message.c_str());
  return kExitUsage;
}

int save_error(const std::string& message) {
  // Flushed first so that the utility's buffered output appears before the message; the message
  // starts with a line feed because that output may end in mid-line.
  std::fflush(stdout);
  std::fprintf(stderr, "\nvornax-sim: cannot save the machine: %s\n", message.c_str());
  return kExitCannotSave;
}

// Only ENOENT counts as absent. After any other failure of stat, such as a denied permission, the
// file is taken to exist, so load_or_create tries to load it instead of writing a new bench over
// it.
bool file_exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// The machine in the file; on first use the file is made from the bench.
MachineConfig load_or_create(const std::string& machine_file) {
  if (!file_exists(machine_file)) {
    const MachineConfig bench = default_machine();
    write_file_durably(machine_file, machine_to_json_text(bench));
    std::fprintf(stderr, "vornax-sim: created %s with the built-in bench (--reset-machine restores it)\n",
                 machine_file.c_str());
    return bench;
  }
  return load_machine_file(machine_file);
}

// The utility's argument vector: "vornax" and the arguments as given, in
// buffers the utility may upper-case in place.
struct UtilityArgs {
  explicit UtilityArgs(const std::vector<std::string>& args) {
    text.push_back("vornax");
    text.insert(text.end(), args.begin(), args.end());
    // Pointers are taken only once text is complete, because a growing vector moves its strings
    // and would leave them dangling. For the same reason text must not change in size afterwards,
    // and a copy of this struct would still point into the original's strings.
    for (std::string& t : text) argv.push_back(t.data());
    // The closing null that a C argument vector has; argc does not count it, so one argument gives
    // argc 2 and three entries in argv.
    argv.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(text.size()); }
  std::vector<std::string> text;
  std::vector<char*> argv;
};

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

// Drops the fault's own prefix, as the caller prints "simulation fault:" before the text. A text
// without the prefix is returned whole.
std::string fault_text(const Fault& fault) {
  std::string text = fault.what();
  if (text.rfind(kFaultPrefix, 0) == 0) text.erase(0, std::char_traits<char>::length(kFaultPrefix));
  return text;
}

int run_utility(const SimOptions& options, const MachineConfig& config,
                std::chrono::steady_clock::time_point started) {
  HostConsole console;
  HostCalendar host_calendar;
  FixedDateCalendar fixed_calendar(options.date);
  // The cast gives both branches the common type Calendar, so the reference binds to one of the
  // two objects above without a copy; both outlive the machine that uses it.
  Calendar& calendar = options.date_given ? static_cast<Calendar&>(fixed_calendar) : host_calendar;

  std::unique_ptr<SimMachine> machine;
  try {
    machine = std::make_unique<SimMachine>(config, console, calendar);
  } catch (const std::invalid_argument& refused) {
    return usage_error(options.machine_file + ": " + refused.what());
  }
  // Must get the same configuration as the machine, since attach throws when the adapter counts
  // differ. Its callbacks hold a pointer to this object, so it has to live as long as the utility
  // runs.
  EepromPersistence persistence(options.machine_file, config);
  persistence.attach(*machine);
  persistence.kill_after_cycles(options.kill_after_cycles);
  if (options.kill_in_address_step) kill_in_address_step(*options.kill_in_address_step);

  std::unique_ptr<VcdTrace> trace;
  if (!options.trace_file.empty()) {
    trace = std::make_unique<VcdTrace>(machine->clock(), options.trace_file);
    if (!trace->ok()) return usage_error("--trace=" + options.trace_file + ": the file cannot be created");
    attach_trace(*machine, *trace);
  }

  UtilityArgs args(options.utility_args);
  int code = kExitOk;
  // A save that fails in a programming cycle's callback comes out through run_program as
  // SaveError. The trace is closed on each of the three ways out, so a run that stops early still
  // leaves its trace file finished.
  try {
    code = run_program(machine->platform(), args.argc(), args.argv.data()) & kExitCodeMask;
    std::fflush(stdout);
    if (trace) trace->close();
  } catch (const Fault& fault) {
    std::fflush(stdout);
    if (trace) trace->close();
    std::fprintf(stderr, "\nvornax-sim: simulation fault: %s\n", fault_text(fault).c_str());
    code = kExitSimulationFault;
  } catch (const SaveError& failed) {
    if (trace) trace->close();
    code = save_error(failed.what());
  }
  // Reached after a fault or a failed save too, so the statistics cover the part that ran. Host
  // time counts from the start of run, and so includes loading the machine.
  if (options.stats) {
    const RunStats stats{
        .modelled_ns = machine->clock().now_ns(),
        .host_ns = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                             std::chrono::steady_clock::now() - started)
                                             .count()),
        .programming_cycles = persistence.cycles_saved(),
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

  // An optional, so that the lock can be taken inside the try block and still be held until run
  // returns.
  std::optional<MachineFileLock> lock;
  try {
    lock.emplace(options.machine_file, stderr);
  } catch (const SaveError& failed) {
    // A directory that is not there is a wrong --machine value, not a failed save.
    if (failed.error() == ENOENT || failed.error() == ENOTDIR)
      return usage_error("--machine=" + options.machine_file + ": no such directory");
    return save_error(failed.what());
  }
  MachineConfig config;
  try {
    // A reset writes the bench without reading the old file, so it also works when that file
    // cannot be parsed. The utility is not run after it: the run ends here, or after the report
    // when that was asked for as well.
    if (options.reset_machine) {
      config = default_machine();
      write_file_durably(options.machine_file, machine_to_json_text(config));
      std::fprintf(stderr, "vornax-sim: wrote the built-in bench to %s\n", options.machine_file.c_str());
      if (!options.show_machine) return kExitOk;
    } else {
      config = load_or_create(options.machine_file);
    }
  } catch (const SaveError& failed) {
    return save_error(failed.what());
  } catch (const MachineFileError& wrong) {
    return usage_error(options.machine_file + ": " + wrong.what());
  }

  if (options.show_machine) {
    std::fputs(machine_report(config, options.machine_file).c_str(), stdout);
    return kExitOk;
  }
  return run_utility(options, config, started);
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
