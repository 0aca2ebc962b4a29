// Stopping a run inside the locked step of taking an address.
#include "programs/vornax-sim/address_step_kill.h"

#include <array>
#include <csignal>
#include <utility>

namespace vornax::sim {
namespace {

// Turns a step name into an AddressStep and arms a probe that kills the process when that step is
// reached. The probe is a plain function that receives only the step, so the chosen one is kept in
// a file-wide variable.
constexpr std::array<std::pair<const char*, AddressStep>, 4> kSteps = {{
    {"locked", AddressStep::kLocked},
    {"log-written", AddressStep::kLogWritten},
    {"log-replaced", AddressStep::kLogReplaced},
    {"log-durable", AddressStep::kLogDurable},
}};

AddressStep g_kill_step = AddressStep::kLocked;

void kill_when_reached(AddressStep step) {
  if (step == g_kill_step) std::raise(SIGKILL);
}

}  // namespace

std::optional<AddressStep> address_step_named(const std::string& name) {
  for (const auto& [text, step] : kSteps) {
    if (name == text) return step;
  }
  return std::nullopt;
}

void kill_in_address_step(AddressStep step) {
  // Set before the probe is installed, which would otherwise compare against the initial kLocked.
  g_kill_step = step;
  set_address_step_probe(&kill_when_reached);
}

}  // namespace vornax::sim
