// Fuzzes the simulator's machine-file loader on arbitrary bytes (mostly JSON).
//
// Checked on every input:
// - the loader either accepts the text or refuses it with a MachineFileError
//   (any other exception escapes and is reported as a finding);
// - an accepted machine is one the simulated PC can be built from: the loader,
//   not the PC, refuses an impossible machine;
// - the canonical text of an accepted machine reads back, and writing it again
//   gives the same text.
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "fuzz/fuzz_check.h"
#include "tests/support/test_machine.h"
#include "programs/vornax-sim/machine_file/machine_file.h"
#include "programs/vornax-sim/sim_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vornax;
  const std::string text(reinterpret_cast<const char*>(data), size);

  sim::MachineConfig config;
  try {
    config = sim::machine_from_json_text(text);
  } catch (const sim::MachineFileError& refused) {
    FUZZ_CHECK(!refused.problem().empty());
    return 0;
  }

  try {
    test::TestMachine machine(config);
  } catch (const std::invalid_argument& refused) {
    std::fprintf(stderr, "the simulated PC refused: %s\n", refused.what());
    FUZZ_CHECK(!"the loader accepted a machine the simulated PC refuses");
  }

  const std::string canonical = sim::machine_to_json_text(config);
  const sim::MachineConfig again = sim::machine_from_json_text(canonical);
  FUZZ_CHECK(sim::machine_to_json_text(again) == canonical);
  return 0;
}
