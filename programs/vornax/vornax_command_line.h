// vornax's own options, given as long options before the utility's
// arguments: the PCI access method (or --pci=help), --unbind, --rebind,
// --parallel, --capture, --record, --verify and --help. Everything from the
// first argument that does not start with "--" (or after a lone "--") is the
// utility's command line, passed on untouched.
#pragma once

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "programs/vornax/pci_methods.h"

namespace vornax {

// A mistake in vornax's own options: EX_USAGE of sysexits.h, above the
// utility's own codes (0-10), so a script never takes it for one of them.
inline constexpr int kExitVornaxUsage = 64;

struct VornaxOptions {
  const PciMethod* pci = &pci_methods().front();
  bool pci_help = false;  // --pci=help: list the methods
  bool unbind = false;
  bool rebind = false;    // only bind again what killed runs left unbound
  bool parallel = false;  // work on the selected adapters in parallel
  std::string capture;    // --capture=FILE: write the adapters as a vornax-sim machine file instead of a run
  bool help = false;
  std::string record_file;   // --record: empty, none
  std::string verify_image;  // --verify: empty, none
  std::vector<std::string> utility_args;  // without the program name
};

class VornaxUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

VornaxOptions parse_vornax_command_line(int argc, const char* const* argv);
std::string vornax_help_text();

// Reads the command line into `options`. Returns the exit code when the run
// ends with vornax's own options: a mistake (its message on `err`, 64), or
// --help or --pci=help (the help or the methods on `out`, 0); nullopt when
// the utility is to run.
std::optional<int> own_options_end_run(int argc, const char* const* argv, VornaxOptions& options, std::FILE* out,
                                       std::FILE* err);

}  // namespace vornax
