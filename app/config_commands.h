// The boot ROM and wake-on-LAN switches of the EEPROM configuration word.
#pragma once

#include "app/run_context.h"

namespace vornax {

Task<> command_boot_disable(RunContext& run);
Task<> command_boot_enable(RunContext& run);
Task<> command_wol_disable(RunContext& run);
Task<> command_wol_enable(RunContext& run);

}  // namespace vornax
