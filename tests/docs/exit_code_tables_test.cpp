// Each program's exit codes are listed once, identically, in its --help, in
// the EXIT STATUS of its manual page and in the README, so a script writer
// finds the same codes wherever they look.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "programs/vornax-sim/sim_command_line.h"
#include "tests/support/scratch_dir.h"
#ifdef VORNAX_DOCS_WITH_VORNAX
#include "programs/vornax/vornax_command_line.h"
#endif

namespace vornax::test {
namespace {

std::string read_source(const std::string& relative) {
  return read_file(std::string(VORNAX_SOURCE_DIR) + "/" + relative);
}

// The lines after the help's "Exit codes" heading, to its end.
std::string help_table(const std::string& help) {
  const size_t heading = help.find("\nExit codes");
  if (heading == std::string::npos) return "";
  return help.substr(help.find('\n', heading + 1) + 1);
}

// The example block of the page's EXIT STATUS, as the reader sees it.
std::string manual_table(const std::string& page) {
  const size_t section = page.find(".SH EXIT STATUS\n");
  const size_t start = page.find(".EX\n", section);
  const size_t end = page.find(".EE\n", start);
  if (section == std::string::npos || start == std::string::npos || end == std::string::npos) return "";
  std::string table = page.substr(start + 4, end - start - 4);
  for (size_t at = table.find("\\-"); at != std::string::npos; at = table.find("\\-", at)) table.erase(at, 1);
  return table;
}

struct Program {
  const char* name;
  std::function<std::string()> help;
  const char* manual_page;
};

void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

class ExitCodeTable : public ::testing::TestWithParam<Program> {};

TEST_P(ExitCodeTable, IsTheSameInTheHelpTheManualPageAndTheReadme) {
  const std::string table = help_table(GetParam().help());
  ASSERT_NE(table.find("   0  all EEPROM operations completed successfully\n"), std::string::npos) << table;
  ASSERT_NE(table.find("  64  "), std::string::npos) << table;
  EXPECT_EQ(manual_table(read_source(GetParam().manual_page)), table);
  const std::string readme = read_source("README.md");
  // Appended: GCC 12 at -O3 warns falsely (-Wrestrict) on a literal added in front of a temporary string.
  const std::string block = std::string("`").append(GetParam().name).append("`:\n\n```\n").append(table).append("```\n");
  EXPECT_NE(readme.find(block), std::string::npos)
      << "README.md lacks this table for " << GetParam().name << ":\n" << table;
}

INSTANTIATE_TEST_SUITE_P(Programs, ExitCodeTable,
                         ::testing::Values(
#ifdef VORNAX_DOCS_WITH_VORNAX
                             Program{"vornax", vornax_help_text, "docs/vornax.8"},
#endif
                             Program{"vornax-sim", sim::sim_help_text, "docs/vornax-sim.1"}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           return name == "vornax" ? std::string("Vornax") : std::string("VornaxSim");
                         });

}  // namespace
}  // namespace vornax::test
