// Switching one bit of the configuration word on the current adapter. The
// eeprom routines keep the checksum word right and say how both writes ended.
#include "app/config_commands.h"

#include "app/write_messages.h"
#include "common/result_codes.h"
#include "eeprom/checksum.h"
#include "platform/console_print.h"

namespace vornax {
namespace {

using Switch = Task<ConfigSwitch> (*)(EepromDevice);

// After the action's line has been printed: switch the bit, say which write
// failed, close the line.
Task<> switch_config_bit(RunContext& run, Switch apply) {
  const ConfigSwitch done = co_await apply(run.eeprom());
  print_config_switch(run.platform, done, &run.failed_words);
  const bool written = done.written();
  con_printf(run.platform, written ? "Done.\n" : "Failed.\n");
  run.state.result = written ? kResultOk : kResultWriteFailed;
}

}  // namespace

Task<> command_boot_disable(RunContext& run) {
  con_printf(run.platform, "\n %i   Disabling Boot ROM...", run.adapter_number());
  co_await switch_config_bit(run, eeprom_disable_boot_rom);
}

Task<> command_boot_enable(RunContext& run) {
  con_printf(run.platform, "\n %i   Enabling Boot ROM...", run.adapter_number());
  co_await switch_config_bit(run, eeprom_enable_boot_rom);
}

Task<> command_wol_disable(RunContext& run) {
  con_printf(run.platform, "\n %i   Disabling WOL bit...", run.adapter_number());
  co_await switch_config_bit(run, eeprom_disable_wol);
}

Task<> command_wol_enable(RunContext& run) {
  con_printf(run.platform, "\n %i   Enabling WOL bit...", run.adapter_number());
  co_await switch_config_bit(run, eeprom_enable_wol);
}

}  // namespace vornax
