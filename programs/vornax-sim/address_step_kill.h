// Test aid: vornax-sim's hidden option --kill-in-address-step=STEP stops the
// run with SIGKILL at one point of taking an address from an address file,
// while it holds the address pool's lock, as a power cut or a killed station
// would: "locked" (nothing read yet), "log-written" (the new log flushed
// under its temporary name), "log-replaced" (renamed over the log) or
// "log-durable" (the directory flushed, the lock not yet released).
#pragma once

#include <optional>
#include <string>

#include "files/address_file_assign.h"

namespace vornax::sim {

std::optional<AddressStep> address_step_named(const std::string& name);

// From now on, the process kills itself when it reaches `step`.
void kill_in_address_step(AddressStep step);

}  // namespace vornax::sim
