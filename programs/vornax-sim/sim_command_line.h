// The command line of vornax-sim:
//   vornax-sim [SIMULATOR OPTIONS] [--] [UTILITY ARGUMENTS]
// Simulator options are long options ("--name" or "--name=value") at the
// front. The first argument that does not start with "--", or a lone "--",
// begins the utility's command line, which is passed on untouched (the
// utility's own options start with a single "-" or "/").
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/address_file_assign.h"
#include "platform/platform.h"

namespace vornax::sim {

inline constexpr const char* kDefaultMachineFile = "vornax-machine.json";

// Exit codes of vornax-sim besides the utility's own 0-10, from sysexits.h so
// that a script never takes one for the utility's.
inline constexpr int kExitUsage = 64;           // EX_USAGE: a mistake in a simulator option
inline constexpr int kExitMachineRefused = 65;  // EX_DATAERR: the machine file or journal cannot be used
inline constexpr int kExitSimulationFault = 70; // EX_SOFTWARE: the simulated PC faulted
inline constexpr int kExitCannotSave = 74;      // EX_IOERR: the machine file, journal, lock or trace cannot be written

struct SimOptions {
  std::string machine_file = kDefaultMachineFile;
  std::string trace_file;  // empty: no trace
  std::string record_file;   // --record: empty, none
  std::string verify_image;  // --verify: empty, none
  bool reset_machine = false;
  bool show_machine = false;
  bool help = false;
  bool version = false;
  bool stats = false;  // print the run's figures on stderr at the end
  bool parallel = false;  // work on the selected adapters in parallel
  bool date_given = false;
  LocalDate date;
  uint64_t kill_after_cycles = 0;  // hidden test option: 0 = never
  std::optional<AddressStep> kill_in_address_step;  // hidden test option (programs/vornax-sim/address_step_kill.h)
  std::vector<std::string> utility_args;
};

// A simulator option the command line cannot take; what() is the message.
class SimUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws SimUsageError.
SimOptions parse_sim_command_line(int argc, const char* const* argv);

// YYYY-MM-DD, a real day between 1980-01-01 and 2107-12-31 (the PC clock's range).
bool parse_date(const std::string& text, LocalDate& date);

std::string sim_help_text();
std::string sim_version_text();

}  // namespace vornax::sim
