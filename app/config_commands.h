// The boot ROM and wake-on-LAN switches of the EEPROM configuration word.
#pragma once

#include "app/run_context.h"

namespace vornax {

void command_boot_disable(RunContext& run);
void command_boot_enable(RunContext& run);
void command_wol_disable(RunContext& run);
void command_wol_enable(RunContext& run);

}  // namespace vornax
