// vornax-sim's own command line: where the utility's arguments begin, the
// simulator options, and the messages for the mistakes people make.
#include <gtest/gtest.h>

#include "programs/vornax-sim/sim_command_line.h"

namespace vornax::sim {
namespace {

// Puts a program name in front as argv[0], so that the cases list only real arguments. The list is
// a copy and has no null pointer after its last entry, so the parser must go by the count.
SimOptions parse(std::vector<const char*> args) {
  args.insert(args.begin(), "vornax-sim");
  return parse_sim_command_line(static_cast<int>(args.size()), args.data());
}

using Args = std::vector<std::string>;

// Simulator options end at the first argument that lacks the two dashes, or just after the first
// "--", which is dropped. From there on nothing is interpreted: in --machine=m.json -- -- the
// second "--" reaches the utility.
TEST(SimCommandLine, UtilityArgumentsStartAtTheFirstArgumentWithoutTwoDashes) {
  struct Case {
    std::vector<const char*> args;
    Args utility;
  };
  const std::vector<Case> cases = {
      {{}, {}},
      {{"--show-machine"}, {}},
      {{"-nic=1", "--machine=x.json"}, {"-nic=1", "--machine=x.json"}},  // passed on untouched
      {{"--date=2026-01-02", "image.txt", "addr.txt", "-nic=1"}, {"image.txt", "addr.txt", "-nic=1"}},
      {{"--", "--weird", "-?"}, {"--weird", "-?"}},
      {{"--machine=m.json", "--", "--"}, {"--"}},
      {{"/ALL"}, {"/ALL"}},
      {{""}, {""}},  // an empty argument is the utility's to refuse
  };
  for (const Case& c : cases) EXPECT_EQ(parse(c.args).utility_args, c.utility) << ::testing::PrintToString(c.args);
}

TEST(SimCommandLine, TakesEveryOption) {
  const SimOptions defaults = parse({});
  EXPECT_EQ(defaults.machine_file, "vornax-machine.json");
  EXPECT_TRUE(defaults.trace_file.empty());
  EXPECT_FALSE(defaults.date_given);
  // Zero can stand for an option not given because --kill-after-cycles=0 is refused, so no
  // accepted value looks like the default.
  EXPECT_EQ(defaults.kill_after_cycles, 0u);

  EXPECT_FALSE(defaults.kill_in_address_step);

  // No utility argument may be added to this list: --show-machine and --reset-machine refuse to go
  // with one, as the last rows of the next test show.
  const SimOptions o = parse({"--machine=bench/m.json", "--trace=run.vcd", "--date=2024-02-29", "--kill-after-cycles=7",
                              "--kill-in-address-step=log-replaced", "--show-machine", "--reset-machine", "--help",
                              "--version", "--parallel"});
  EXPECT_EQ(o.machine_file, "bench/m.json");
  EXPECT_EQ(o.trace_file, "run.vcd");
  // Fatal on failure, since the date fields below count only when date_given is set.
  ASSERT_TRUE(o.date_given);
  EXPECT_EQ(o.date.year, 2024);
  EXPECT_EQ(o.date.month, 2);
  EXPECT_EQ(o.date.day, 29);
  EXPECT_EQ(o.kill_after_cycles, 7u);
  EXPECT_EQ(o.kill_in_address_step, AddressStep::kLogReplaced);
  EXPECT_TRUE(o.show_machine && o.reset_machine && o.help && o.version && o.parallel);
  EXPECT_FALSE(defaults.parallel);
}

TEST(SimCommandLine, RefusesBadOptionsWithAMessageThatSaysWhatToWrite) {
  struct Case {
    std::vector<const char*> args;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{"--machin=x.json"}, "unknown simulator option --machin (see vornax-sim --help; the utility's own options "
                            "start with a single \"-\")"},
      {{"--machine", "x.json"}, "--machine needs a value: --machine=..."},
      {{"--trace="}, "--trace needs a value after \"=\""},
      {{"--show-machine=yes"}, "--show-machine takes no value"},
      {{"--date=2026-02-29"}, "--date=2026-02-29 is not a date: write YYYY-MM-DD, from 1980-01-01 to 2107-12-31"},
      {{"--date=16.12.2026"}, "--date=16.12.2026 is not a date: write YYYY-MM-DD, from 1980-01-01 to 2107-12-31"},
      {{"--date=1979-12-31"}, "--date=1979-12-31 is not a date: write YYYY-MM-DD, from 1980-01-01 to 2107-12-31"},
      {{"--kill-after-cycles=many"}, "--kill-after-cycles needs a whole number of programming cycles"},
      {{"--kill-after-cycles=0"}, "--kill-after-cycles counts from 1"},
      {{"--kill-in-address-step=renamed"},
       "--kill-in-address-step=renamed: write locked, log-written, log-replaced or log-durable"},
      {{"--show-machine", "-nic=1"}, "--show-machine does not run the utility; leave out its arguments (\"-nic=1\" ...)"},
      {{"--reset-machine", "--", "-?"}, "--reset-machine does not run the utility; leave out its arguments (\"-?\" ...)"},
  };
  for (const Case& c : cases) {
    // A row passes only when parse() throws SimUsageError with exactly the expected text. A normal
    // return reaches ADD_FAILURE and the loop goes on to the next row; another type of exception
    // leaves the loop and fails the test.
    try {
      parse(c.args);
      ADD_FAILURE() << ::testing::PrintToString(c.args) << " accepted";
    } catch (const SimUsageError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(SimCommandLine, DatesAreRealDaysOfThePcClock) {
  LocalDate d;
  for (const char* good : {"1980-01-01", "2000-02-29", "2107-12-31", "2026-04-30"})
    EXPECT_TRUE(parse_date(good, d)) << good;
  // 1900-02-29 is out of range as well as no real day, so 2100-02-29 is the row that tests the
  // rule for century years, against the leap day of 2000 above. The last three are wrong in form:
  // a one-digit month, a trailing character, and a sign that keeps the length at ten.
  for (const char* bad : {"1900-02-29", "2100-02-29", "2026-04-31", "2026-13-01", "2026-00-10", "2108-01-01",
                          "2026-1-01", "2026-01-01x", "+026-01-01"})
    EXPECT_FALSE(parse_date(bad, d)) << bad;
}

}  // namespace
}  // namespace vornax::sim
