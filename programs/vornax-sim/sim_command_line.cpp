// Splitting vornax-sim's command line into simulator options and the
// utility's arguments, and reading the simulator options with cxxopts.
#include "programs/vornax-sim/sim_command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>

#include <cxxopts.hpp>

#include "app/banner.h"
#include "programs/front_options.h"
#include "programs/vornax-sim/address_step_kill.h"

#ifndef VORNAX_VERSION
// Reached only when the build sets no version. A build that does set one must give a quoted
// string, because sim_version_text() appends it to a std::string.
#define VORNAX_VERSION "unknown"
#endif

namespace vornax::sim {
namespace {

// parse_date() enforces these bounds, but the message for a bad --date spells them out as text, so
// a change here needs one there too.
constexpr int kFirstYear = 1980;  // the PC clock's range
constexpr int kLastYear = 2107;
constexpr int kMonths = 12;

// Whether an option must carry "=value" or must not; check_form() allows no optional values.
enum class Takes { kNothing, kValue };

// Every simulator option; the kill options are test aids left out of --help.
const std::map<std::string, Takes>& known_options() {
  // Built on the first call and kept. The names must match the add_options() list in
  // parse_sim_command_line(): check_form() refuses a name missing here, and cxxopts refuses one
  // missing there.
  static const std::map<std::string, Takes> options = {
      {"machine", Takes::kValue},       {"trace", Takes::kValue},         {"date", Takes::kValue},
      {"kill-after-cycles", Takes::kValue}, {"kill-in-address-step", Takes::kValue},
      {"reset-machine", Takes::kNothing}, {"show-machine", Takes::kNothing},
      {"help", Takes::kNothing},        {"version", Takes::kNothing},     {"stats", Takes::kNothing},
      {"parallel", Takes::kNothing},    {"record", Takes::kValue},        {"verify", Takes::kValue},
  };
  return options;
}

// The mistakes people make, caught with a message that says what to write.
void check_form(const std::string& arg) {
  const size_t equals = arg.find('=');
  // Skips the two dashes, so the argument must have them. In "--date=2024-02-29" the "=" is at 6,
  // which leaves 6 - 2 = 4 characters: "date".
  const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
  const auto known = known_options().find(name);
  if (known == known_options().end())
    throw SimUsageError("unknown simulator option --" + name + " (see vornax-sim --help; the utility's own options "
                        "start with a single \"-\")");
  // The value has to be attached with "=". In "--date 2024-02-29" the second word does not start
  // with "--", so it would begin the utility's command line instead.
  if (known->second == Takes::kValue && equals == std::string::npos)
    throw SimUsageError("--" + name + " needs a value: --" + name + "=...");
  // A missing "=" has already thrown for these options, so equals is a real position here.
  // "--date=" has it at 6 in a text of 7 characters and is refused.
  if (known->second == Takes::kValue && equals + 1 == arg.size())
    throw SimUsageError("--" + name + " needs a value after \"=\"");
  if (known->second == Takes::kNothing && equals != std::string::npos)
    throw SimUsageError("--" + name + " takes no value");
}

// Decimal digits only, no sign, no overflow.
bool parse_count(const std::string& text, uint64_t& count) {
  // strtoull alone would skip leading spaces, take a sign, wrap "-1" round to a huge number and
  // turn an empty text into 0.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  // strtoull sets errno on overflow but does not clear it on success, so a leftover ERANGE would
  // refuse a good number. 18446744073709551615 passes; one more overflows, and count then holds
  // the maximum although the result is false.
  errno = 0;
  count = std::strtoull(text.c_str(), nullptr, 10);
  return errno != ERANGE;
}

// The century rule matters inside the accepted range: 2000 is a leap year, 2100 is not.
bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// month must already be 1 to 12, since it indexes the table unchecked.
int days_in(int year, int month) {
  static constexpr int kDays[kMonths] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

}  // namespace

// Checks the shape first, then the numbers. date is assigned only on success, so a refused text
// leaves the caller's value as it was.
bool parse_date(const std::string& text, LocalDate& date) {
  // Exactly YYYY-MM-DD with digits in their places.
  static constexpr const char* kShape = "dddd-dd-dd";
  if (text.size() != std::char_traits<char>::length(kShape)) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    // "2024-1-005" has the right length but fails at index 6, where a digit is due and a dash
    // stands.
    if (kShape[i] == 'd' ? !digit : text[i] != '-') return false;
  }
  // The shape check guarantees two or four digits in each piece, so std::stoi can neither throw
  // nor overflow.
  const int year = std::stoi(text.substr(0, 4));
  const int month = std::stoi(text.substr(5, 2));
  const int day = std::stoi(text.substr(8, 2));
  // The month is tested before days_in() is called; with "2024-00-10" the other order would read
  // before the start of its table. "2024-02-29" passes, "2023-02-29" does not.
  if (year < kFirstYear || year > kLastYear || month < 1 || month > kMonths || day < 1 || day > days_in(year, month))
    return false;
  date = LocalDate{year, month, day};
  return true;
}

// Works in three stages: split off the utility's arguments, let cxxopts read the rest, then
// convert the values and check the combinations.
SimOptions parse_sim_command_line(int argc, const char* const* argv) {
  SimOptions result;
  std::vector<const char*> simulator = split_front_options(argc, argv, "vornax-sim", check_form, result.utility_args);

  cxxopts::Options options("vornax-sim");
  // Values are taken as plain strings so that dates, counts and step names go through the
  // converters here, with their own messages. The descriptions are not what --help prints;
  // sim_help_text() is.
  options.add_options()
      ("machine", "machine file", cxxopts::value<std::string>())
      ("trace", "VCD trace file", cxxopts::value<std::string>())
      ("record", "record file", cxxopts::value<std::string>())
      ("verify", "image to verify against", cxxopts::value<std::string>())
      ("date", "the utility's date", cxxopts::value<std::string>())
      ("kill-after-cycles", "test aid", cxxopts::value<std::string>())
      ("kill-in-address-step", "test aid", cxxopts::value<std::string>())
      ("reset-machine", "write the default machine")
      ("show-machine", "show the machine")
      ("stats", "the run's figures")
      ("parallel", "adapters in parallel")
      ("help", "help")
      ("version", "version");
  cxxopts::ParseResult parsed;
  // Turned into SimUsageError so that a caller handles one type for every mistake in the options.
  try {
    parsed = options.parse(static_cast<int>(simulator.size()), simulator.data());
  } catch (const cxxopts::exceptions::exception& e) {
    throw SimUsageError(e.what());
  }

  // An option not given leaves the default from SimOptions: kDefaultMachineFile here, an empty
  // string for the next three.
  if (parsed.count("machine")) result.machine_file = parsed["machine"].as<std::string>();
  if (parsed.count("trace")) result.trace_file = parsed["trace"].as<std::string>();
  if (parsed.count("record")) result.record_file = parsed["record"].as<std::string>();
  if (parsed.count("verify")) result.verify_image = parsed["verify"].as<std::string>();
  if (parsed.count("date")) {
    const std::string text = parsed["date"].as<std::string>();
    if (!parse_date(text, result.date))
      throw SimUsageError("--date=" + text + " is not a date: write YYYY-MM-DD, from 1980-01-01 to 2107-12-31");
    // LocalDate has no value set aside for "not given", so this flag tells a chosen date from the
    // default one.
    result.date_given = true;
  }
  if (parsed.count("kill-after-cycles")) {
    if (!parse_count(parsed["kill-after-cycles"].as<std::string>(), result.kill_after_cycles))
      throw SimUsageError("--kill-after-cycles needs a whole number of programming cycles");
    // Zero in this field means "never", so an explicit 0 would silently switch the kill off.
    if (result.kill_after_cycles == 0) throw SimUsageError("--kill-after-cycles counts from 1");
  }
  if (parsed.count("kill-in-address-step")) {
    const std::string name = parsed["kill-in-address-step"].as<std::string>();
    // An empty result means the name is unknown. The names in the message are a hand-kept copy and
    // must follow address_step_named().
    result.kill_in_address_step = address_step_named(name);
    if (!result.kill_in_address_step)
      throw SimUsageError("--kill-in-address-step=" + name + ": write locked, log-written, log-replaced or log-durable");
  }
  result.reset_machine = parsed.count("reset-machine") != 0;
  result.show_machine = parsed.count("show-machine") != 0;
  result.help = parsed.count("help") != 0;
  result.version = parsed.count("version") != 0;
  result.stats = parsed.count("stats") != 0;
  result.parallel = parsed.count("parallel") != 0;

  // Checked last, once both flags and the utility's arguments are known. With both flags given the
  // message names --show-machine. front() needs the non-empty test before it.
  if ((result.reset_machine || result.show_machine) && !result.utility_args.empty())
    throw SimUsageError(std::string(result.show_machine ? "--show-machine" : "--reset-machine") +
                        " does not run the utility; leave out its arguments (\"" + result.utility_args.front() +
                        "\" ...)");
  return result;
}

// The utility's exit codes are spliced in from kUtilityExitCodeLines, which has to end in a line
// feed for the 13 line to start cleanly. Codes 64, 65, 70 and 74 are typed by hand and must agree
// with the kExit constants in the header.
std::string sim_help_text() {
  return "Usage: vornax-sim [SIMULATOR OPTIONS] [--] [UTILITY ARGUMENTS]\n"
         "\n"
         "Runs the VORNAX utility on a simulated PC described by a machine file. The\n"
         "first argument that does not start with \"--\", or a lone \"--\", begins the\n"
         "utility's command line, which is passed on untouched (see vornax-sim -?).\n"
         "Every completed EEPROM programming cycle is kept at once (FILE.journal) and\n"
         "written into the machine file at the end of the run.\n"
         "\n"
         "Simulator options:\n"
         "  --machine=FILE     the machine file (default: vornax-machine.json in the\n"
         "                     current directory, made from the built-in bench on\n"
         "                     first use)\n"
         "  --trace=FILE.vcd   record every adapter's EEPROM lines as a VCD file\n"
         "  --date=YYYY-MM-DD  the date the utility's clock shows (default: today)\n"
         "  --parallel         work on the selected adapters in parallel; the output,\n"
         "                     the EEPROMs and the files are those of the usual run\n"
         "                     one adapter after another\n"
         "  --record=FILE      after each adapter the run worked on, append one line\n"
         "                     of JSON to FILE: the board, its address and checksum\n"
         "                     before and after, the image, each operation with its\n"
         "                     outcome; then a closing line with the exit code.\n"
         "                     Stations may share one FILE (see the record's schema\n"
         "                     in the docs)\n"
         "  --verify=IMAGE     check the selected adapters (-nic=N, -all) against the\n"
         "                     image file, reading only: one line per adapter\n"
         "  --show-machine     show the machine and its EEPROMs; run nothing\n"
         "  --stats            after the run, print its modelled and host time and\n"
         "                     their ratio, programming cycles and register accesses\n"
         "                     on standard error, one \"name: value\" line each\n"
         "  --reset-machine    write the built-in bench to the machine file and exit\n"
         "  --help             show this help and exit\n"
         "  --version          show the version and exit\n"
         "\n"
         "A second run on the same machine file waits until the first has finished.\n"
         "\n"
         "Exit codes (0-10 are the utility's own, see vornax-sim -exitcodes):\n" +
         std::string(kUtilityExitCodeLines) +
         "  13  --verify: an adapter's EEPROM differs from the image\n"
         "  14  --verify: an adapter's EEPROM checksum is wrong (wins over 13)\n"
         "  64  a mistake in the options of vornax-sim itself (those before the\n"
         "      utility's arguments)\n"
         "  65  the machine file or its journal cannot be read or is refused (the\n"
         "      message names the field or line and the problem)\n"
         "  70  the simulated PC faulted\n"
         "  74  the machine file, its journal, its lock, the trace or a record could\n"
         "      not be written in full\n";
}

// Starting from a std::string makes each "+" a concatenation; two bare literals could not be
// added.
std::string sim_version_text() {
  return std::string("vornax-sim ") + VORNAX_VERSION + ": " + kVersionText + " on a simulated PC\n";
}

}  // namespace vornax::sim
