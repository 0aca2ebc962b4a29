// The help pages, the override help and the exit-code list, byte for byte,
// with the key waits between the pages and the exit codes they end with.
#include <gtest/gtest.h>

#include <string>

#include "app/help_text.h"
#include "app/program_exit.h"
#include "tests/support/test_console.h"

namespace vornax {
namespace {

const std::string kPage1 =
    "\n"
    "\n"
    "Commands:\n"
    "      -all\n"
    "           Selects all adapters found in system.\n"
    "      -dump\n"
    "           Dumps EEPROM memory contents to file.\n"
    "      -bootdisable or -bd\n"
    "           Disables Boot ROM.\n"
    "      -bootenable or -be\n"
    "           Enables Boot ROM.\n"
    "      -exitcodes\n"
    "           Brings up exit code help.\n"
    "      -help or -?\n"
    "           Brings up command line help.\n"
    "-- More --";

const std::string kPage2 =
    "\r      -nic=XX\n"
    "           Selects a specific adapter (1-8).\n"
    "      -nochksum\n"
    "           Prevents EEPROM checksum from being updated.\n"
    "      -woldisable or -wold\n"
    "           Disables WOL bit.\n"
    "      -wolenable or -wole\n"
    "           Enables WOL bit.\n"
    "      -cb <offset> <bitmask>\n"
    "           Clears bits in the EEPROM, specified in <bitmask>.\n"
    "      -rw <word>\n"
    "           Reads <word> from the EEPROM.\n"
    "      -sb <offset> <bitmask>\n"
    "           Sets bits in the EEPROM, specified in <bitmask>.\n"
    "      -ww <word> <value>\n"
    "           Writes <value> into <word> in EEPROM.\n"
    "      <imagefile> <addrfile>\n"
    "           Programs EEPROM with image from <imagefile> and MAC\n"
    "           address from <addrfile>.\n"
    "      -a <addrfile> or -address <addrfile>\n"
    "           Programs the EEPROM with only the MAC address from\n"
    "           the <addrfile> without changing the rest of the\n"
    "           EEPROM.\n"
    "-- More --";

const std::string kPage3 =
    "\r      -d <imagefile> or -data <imagefile>\n"
    "           Programs the EEPROM from the <imagefile> without\n"
    "           changing the MAC address.\n"
    "      -device=<pci device id>\n"
    "           4 hex digit device id of card to program\n"
    "           currently supports 2F11(default), 2F12 and 2F21.\n"
    "      <imagefile> -mac=macaddr\n"
    "           Programs EEPROM with image from <imagefile> and MAC\n"
    "           address of macaddr.\n"
    "      -mac=macaddr\n"
    "           Programs the EEPROM with only the MAC address of\n"
    "           macaddr without changing the rest of the EEPROM.";

const std::string kExitCodes =
    "\n"
    "Exit codes:\n"
    "     0  := All EEPROM operations completed successfully.\n"
    "     1  := Operator termination.\n"
    "     2  := Invalid adapter selected.\n"
    "     3  := Bad command line parameter.\n"
    "     4  := EEPROM Checksum failed\n"
    "     5  := EEPROM Read operation failed\n"
    "     6  := EEPROM Write operation failed\n"
    "     7  := EEPROM Dump operation failed\n"
    "     8  := Image file is missing or corrupted.\n"
    "     9  := Out of Memory.\n"
    "     10 := No supported supported PCI network adapters detected.\n";

TEST(HelpText, PagesWithAKeyWaitBetweenThemThenExitCode3) {
  test::TestConsole console;
  try {
    show_help_pages(console);
    FAIL() << "the help pages must end the run";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.code, 3);
  }
  EXPECT_EQ(console.output, kPage1 + kPage2 + kPage3);
  // The waits sit right after each "-- More --" prompt, none after page 3.
  EXPECT_EQ(console.key_waits, (std::vector<size_t>{kPage1.size(), kPage1.size() + kPage2.size()}));
}

TEST(HelpText, ExitCodeListThenExitCode0) {
  test::TestConsole console;
  try {
    show_exit_codes(console);
    FAIL() << "the exit-code list must end the run";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.code, 0);
  }
  EXPECT_EQ(console.output, kExitCodes);
  EXPECT_TRUE(console.key_waits.empty());
}

}  // namespace
}  // namespace vornax
