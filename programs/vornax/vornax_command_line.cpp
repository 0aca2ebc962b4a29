// Splitting vornax's command line into its own options and the utility's
// arguments, and reading its own options with cxxopts.
#include "programs/vornax/vornax_command_line.h"

#include <cctype>

#include <cxxopts.hpp>

#include "programs/front_options.h"

namespace vornax {
namespace {

// Turns argv into a VornaxOptions, or into an exit code when vornax's own options already decide
// the run. own_options_end_run calls parse_vornax_command_line, which hands check_form to the
// splitter, lets cxxopts read vornax's own part and then refuses combinations that do not go
// together. Mistakes found along the way travel as VornaxUsageError and become a message and exit
// code 64 in one place. The combination checks read fields of the half-filled result, so each must
// come after the fields it looks at are set.
constexpr const char* kListMethods = "help";
constexpr const char* kOverridePrefix = "-OVERRIDE=";

// Only the argument's side is upper-cased, so the prefix constant has to stay in capitals.
// "-override=1234" matches; what follows the "=" is not looked at, so a bare "-OVERRIDE=" matches
// too.
bool is_override(const std::string& arg) {
  const std::string prefix(kOverridePrefix);
  if (arg.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(arg[i])) != prefix[i]) return false;
  return true;
}

// The mistakes people make, caught with a message that says what to write.
void check_form(const std::string& arg) {
  // For "--pci=direct" equals is 5 and the name is the 3 characters from index 2, "pci". The
  // argument must have at least two characters, or substr throws std::out_of_range instead of a
  // usage error.
  const std::size_t equals = arg.find('=');
  const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
  if (name == "pci") {
    // The value must be joined by "=": "--pci" alone and "--pci=" (equals + 1 is 6, the whole
    // length) get the same message, which lists the methods.
    if (equals == std::string::npos || equals + 1 == arg.size())
      throw VornaxUsageError("--pci needs a method: " + pci_method_choices());
  } else if (name == "capture") {
    if (equals == std::string::npos || equals + 1 == arg.size())
      throw VornaxUsageError("--capture needs the machine file to write: --capture=FILE");
  } else if (name == "record" || name == "verify") {
    if (equals == std::string::npos) throw VornaxUsageError("--" + name + " needs a value: --" + name + "=...");
    if (equals + 1 == arg.size()) throw VornaxUsageError("--" + name + " needs a value after \"=\"");
  } else if (name == "unbind" || name == "rebind" || name == "parallel" || name == "help") {
    // The parser asks count() whether a switch was given, which counts appearances and not values,
    // so "--unbind=false" would otherwise switch unbinding on.
    if (equals != std::string::npos) throw VornaxUsageError("--" + name + " takes no value");
  } else {
    // The names accepted above and those declared to cxxopts must stay the same set: one missing
    // here ends as unknown even though cxxopts knows it.
    throw VornaxUsageError("unknown option --" + name + " (see vornax --help; the utility's own options start with a "
                           "single \"-\")");
  }
}

// A capture is a run of its own: it reads every adapter the utility finds,
// which only -OVERRIDE= changes.
void check_capture(const VornaxOptions& options) {
  if (options.rebind) throw VornaxUsageError("--capture and --rebind are runs of their own; give one of them");
  if (options.parallel) throw VornaxUsageError("--parallel does not apply to --capture, which only reads");
  // At least one of the two is set here, so an empty record_file means --verify was the one given;
  // with both, the message names --record.
  if (!options.record_file.empty() || !options.verify_image.empty())
    throw VornaxUsageError(std::string("--capture is a run of its own; leave out ") +
                           (options.record_file.empty() ? "--verify" : "--record"));
  // Only index 0 may hold the override. "-OVERRIDE=1234 -all" is refused for "-all", and "-all"
  // alone is refused at index 0.
  for (size_t i = 0; i < options.utility_args.size(); ++i)
    if (i > 0 || !is_override(options.utility_args[i]))
      throw VornaxUsageError("--capture reads every adapter the utility finds and takes no utility arguments but "
                             "-OVERRIDE=<ID> as the first; leave out \"" + options.utility_args[i] + "\"");
}

}  // namespace

// Either returns a consistent set of options or throws VornaxUsageError. Since mistakes throw
// before the caller looks at the help flag, "--help" together with an unknown option is an error
// and not a help request.
VornaxOptions parse_vornax_command_line(int argc, const char* const* argv) {
  VornaxOptions result;
  std::vector<const char*> own = split_front_options(argc, argv, "vornax", check_form, result.utility_args);

  cxxopts::Options options("vornax");
  options.add_options()
      ("pci", "PCI access method", cxxopts::value<std::string>())
      ("unbind", "unbind bound drivers for the run")
      ("rebind", "bind again what killed runs left unbound")
      ("parallel", "adapters in parallel")
      ("capture", "write a machine file", cxxopts::value<std::string>())
      ("record", "record file", cxxopts::value<std::string>())
      ("verify", "image to verify against", cxxopts::value<std::string>())
      ("help", "help");
  cxxopts::ParseResult parsed;
  try {
    // cxxopts takes the first element as the program name and skips it, so own must begin with
    // one.
    parsed = options.parse(static_cast<int>(own.size()), own.data());
  } catch (const cxxopts::exceptions::exception& e) {
    // Rethrown as vornax's own type, because own_options_end_run catches nothing else.
    throw VornaxUsageError(e.what());
  }
  if (parsed.count("pci")) {
    const std::string method = parsed["pci"].as<std::string>();
    // The word "help" is tested before the table is searched, so a method row of that name could
    // never be chosen. Without --pci, result.pci keeps its default, the table's first row.
    if (method == kListMethods) {
      result.pci_help = true;
    } else {
      // A failed search stores nullptr, but the throw then discards result, so no caller receives
      // a null method.
      result.pci = find_pci_method(method);
      if (result.pci == nullptr)
        throw VornaxUsageError("--pci=" + method + " is not a PCI access method: write " + pci_method_choices());
    }
  }
  result.unbind = parsed.count("unbind") != 0;
  result.rebind = parsed.count("rebind") != 0;
  if (parsed.count("record")) result.record_file = parsed["record"].as<std::string>();
  if (parsed.count("verify")) result.verify_image = parsed["verify"].as<std::string>();
  // front() needs a non-empty list, which the condition has just established.
  if (result.rebind && !result.utility_args.empty())
    throw VornaxUsageError("--rebind does not run the utility; leave out its arguments (\"" +
                           result.utility_args.front() + "\" ...)");
  if (result.rebind && (!result.record_file.empty() || !result.verify_image.empty()))
    throw VornaxUsageError(std::string("--rebind does not run the utility; leave out ") +
                           (result.record_file.empty() ? "--verify" : "--record"));
  result.parallel = parsed.count("parallel") != 0;
  result.help = parsed.count("help") != 0;
  if (parsed.count("capture")) result.capture = parsed["capture"].as<std::string>();
  // Has to follow every assignment above: check_capture reads rebind, parallel, record_file,
  // verify_image and utility_args, and a field set later would pass unchecked.
  if (!result.capture.empty()) check_capture(result);
  return result;
}

// The utility's own exit code lines are spliced in between two blocks of literals. Codes 64 and 74
// are typed out by hand, so a change to kExitVornaxUsage or kExitCannotCapture must be repeated in
// this text.
std::string vornax_help_text() {
  return "Usage: vornax [--pci=kernel|direct] [--unbind] [--parallel] [--record=FILE]\n"
         "              [--verify=IMAGE] [--] [UTILITY ARGUMENTS]\n"
         "       vornax [--pci=kernel|direct] [--unbind] --capture=FILE [-OVERRIDE=<ID>]\n"
         "       vornax --rebind\n"
         "       vornax --pci=help\n"
         "\n"
         "Runs the VORNAX utility on this PC's PCI network adapters (as root). The\n"
         "first argument that does not start with \"--\", or a lone \"--\", begins the\n"
         "utility's command line, which is passed on untouched (see vornax -?).\n"
         "\n"
         "Options:\n"
         "  --pci=kernel  reach PCI through the kernel: configuration space and the\n"
         "                adapters' registers through sysfs (the default; works on\n"
         "                UEFI machines and never races the kernel's own cycles)\n"
         "  --pci=direct  the configuration ports, the BIOS32 header, I/O ports and\n"
         "                /dev/mem, as on a machine without a PCI-aware kernel\n"
         "  --pci=help    list the PCI access methods and exit\n"
         "  --unbind      unbind the drivers bound to the adapters for the run and\n"
         "                bind them again afterwards, also when the run is ended by\n"
         "                a signal; without it a bound adapter is refused\n"
         "  --rebind      only bind again the drivers that a killed vornax run left\n"
         "                unbound, as every run does first (from the records in\n"
         "                /run/vornax); runs that still go on are left alone\n"
         "  --parallel    work on the selected adapters in parallel; the output,\n"
         "                the EEPROMs and the files are those of the usual run one\n"
         "                adapter after another\n"
         "  --capture=FILE\n"
         "                write this PC's supported adapters as a new vornax-sim\n"
         "                machine file, FILE: their PCI functions as found, each\n"
         "                EEPROM's size and words, and the other PCI functions;\n"
         "                vornax-sim --machine=FILE then lists the same adapters\n"
         "                and acts on the same words. Only reads; runs nothing else\n"
         "  --record=FILE\n"
         "                after each adapter the run worked on, append one line of\n"
         "                JSON to FILE: the board, its address and checksum before\n"
         "                and after, the image, each operation with its outcome;\n"
         "                then a closing line with the exit code. Stations may\n"
         "                share one FILE (see the record's schema in the docs)\n"
         "  --verify=IMAGE\n"
         "                check the selected adapters (-nic=N, -all) against the\n"
         "                image file, reading only: one line per adapter\n"
         "  --help        show this help and exit\n"
         "\n"
         "Exit codes (0-10 are the utility's own, see vornax -exitcodes):\n" +
         std::string(kUtilityExitCodeLines) +
         "  12  the kernel or the machine refused hardware access, or an adapter is\n"
         "      bound to a driver (the message says why and what to do), or\n"
         "      --rebind could not bind a driver again\n"
         "  13  --verify: an adapter's EEPROM differs from the image\n"
         "  14  --verify: an adapter's EEPROM checksum is wrong (wins over 13)\n"
         "  64  a mistake in the options of vornax itself (those before the\n"
         "      utility's arguments)\n"
         "  74  --capture could not write the machine file, or found a part it\n"
         "      cannot describe (the message says which), or a record could not\n"
         "      be written to the --record file\n";
}

std::optional<int> own_options_end_run(int argc, const char* const* argv, VornaxOptions& options, std::FILE* out,
                                       std::FILE* err) {
  try {
    // When parsing throws, the assignment does not happen and the caller's options stay as they
    // were.
    options = parse_vornax_command_line(argc, argv);
  } catch (const VornaxUsageError& bad) {
    std::fprintf(err, "vornax: %s\nTry 'vornax --help'.\n", bad.what());
    return kExitVornaxUsage;
  }
  // Tested first, so --help wins when --pci=help is given as well.
  if (options.help) {
    std::fputs(vornax_help_text().c_str(), out);
    return 0;
  }
  if (options.pci_help) {
    std::fputs(pci_methods_help().c_str(), out);
    return 0;
  }
  // The caller tests whether a code is present, not its value: a returned 0 still ends the run,
  // and only nullopt lets it go on.
  return std::nullopt;
}

}  // namespace vornax
