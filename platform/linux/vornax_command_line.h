// vornax's own options, given as long options before the utility's
// arguments: the PCI access method, --unbind, --rebind, --parallel and --help. Everything from the
// first argument that does not start with "--" (or after a lone "--") is the
// utility's command line, passed on untouched.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace vornax {

inline constexpr int kExitVornaxUsage = 2;  // a bad vornax option; the utility's own codes are 0-10

enum class PciMethod { kKernel, kDirect };

struct VornaxOptions {
  PciMethod pci = PciMethod::kKernel;
  bool unbind = false;
  bool rebind = false;    // only bind again what killed runs left unbound
  bool parallel = false;  // work on the selected adapters side by side
  bool help = false;
  std::vector<std::string> utility_args;  // without the program name
};

class VornaxUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

VornaxOptions parse_vornax_command_line(int argc, const char* const* argv);
std::string vornax_help_text();

}  // namespace vornax
