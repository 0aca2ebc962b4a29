// Fuzzes vornax-sim's own command line: the split into simulator options and
// the utility's arguments, the options themselves, and the date reading.
// Arguments come from the input as fuzz_args.h says.
//
// Checked on every input:
// - a command line is taken or refused with SimUsageError, nothing else;
// - "--reset-machine" and "--show-machine" never come with utility arguments;
// - the utility's arguments are exactly the arguments after the simulator's
//   options (and after a lone "--"), in order and untouched;
// - "--date=" and parse_date accept exactly the real days from 1980-01-01 to
//   2107-12-31 written YYYY-MM-DD (checked against the C++ calendar).
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_args.h"
#include "fuzz/fuzz_check.h"
#include "programs/vornax-sim/sim_command_line.h"

namespace vornax::fuzz {
namespace {

bool reference_date(const std::string& text, LocalDate& date) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  int fields[3] = {0, 0, 0};
  const size_t starts[3] = {0, 5, 8};
  const size_t lengths[3] = {4, 2, 2};
  for (int f = 0; f < 3; ++f) {
    for (size_t i = starts[f]; i < starts[f] + lengths[f]; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      fields[f] = fields[f] * 10 + (text[i] - '0');
    }
  }
  const std::chrono::year_month_day day{std::chrono::year{fields[0]},
                                        std::chrono::month{static_cast<unsigned>(fields[1])},
                                        std::chrono::day{static_cast<unsigned>(fields[2])}};
  if (!day.ok() || fields[0] < 1980 || fields[0] > 2107) return false;
  date = LocalDate{fields[0], fields[1], fields[2]};
  return true;
}

bool same(const LocalDate& a, const LocalDate& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

// Where the utility's arguments begin: after the leading "--name..." options,
// and after a lone "--" that ends them.
size_t utility_start(const std::vector<std::string>& args) {
  size_t i = 0;
  while (i < args.size() && args[i].size() > 2 && args[i].compare(0, 2, "--") == 0) ++i;
  if (i < args.size() && args[i] == "--") ++i;
  return i;
}

}  // namespace
}  // namespace vornax::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vornax;
  using namespace vornax::fuzz;
  auto cl = read_command_line(data, size);
  if (!cl) return -1;

  for (const std::string& a : cl->original) {
    LocalDate got, expected;
    const bool taken = sim::parse_date(a, got);
    FUZZ_CHECK(taken == reference_date(a, expected));
    if (taken) FUZZ_CHECK(same(got, expected));
  }

  sim::SimOptions options;
  try {
    options = sim::parse_sim_command_line(cl->argc(), cl->argv.data());
  } catch (const sim::SimUsageError& refused) {
    FUZZ_CHECK(std::string(refused.what()).size() > 0);
    return 0;
  }
  const size_t start = utility_start(cl->original);
  FUZZ_CHECK(options.utility_args ==
             std::vector<std::string>(cl->original.begin() + static_cast<std::ptrdiff_t>(start), cl->original.end()));
  if (options.date_given) {
    LocalDate expected;
    bool found = false;
    for (size_t i = 0; i < start; ++i) {
      if (cl->original[i].rfind("--date=", 0) == 0) found = reference_date(cl->original[i].substr(7), expected);
    }
    FUZZ_CHECK(found && same(options.date, expected));
  }
  if (options.reset_machine || options.show_machine) FUZZ_CHECK(options.utility_args.empty());
  return 0;
}
