// Image file, MAC address and dump operations on the current adapter; the
// file handling itself lives in files/.
#include "app/file_commands.h"

#include "app/dump_file_name.h"
#include "app/parallel_run.h"
#include "common/result_codes.h"
#include "files/dump_file.h"
#include "files/image_file.h"
#include "files/mac_assign.h"
#include "platform/console_print.h"

namespace vornax {
namespace {

Task<> program_image_step(RunContext& run) {
  const ImageLoad load = image_input(run);
  run.state.result = co_await program_image(run.eeprom(), run.adapter_number(), load);
}

Task<> assign_address(RunContext& run) {
  const AddressTake take = address_input(run);
  run.state.result = co_await program_taken_address(run.eeprom(), run.adapter(), run.adapter_number(), take);
}

}  // namespace

// Image, then address. A failed image step is not hidden by a successful
// address step: the run ends with the image's failure code, so a script never
// takes a board whose image could not be read or did not take for a finished one.
Task<> command_image_and_address(RunContext& run) {
  co_await program_image_step(run);
  const int16_t image_result = run.state.result;
  co_await assign_address(run);
  if (image_result != kResultOk && run.state.result == kResultOk) run.state.result = image_result;
}

// The part is read at once; the file is created only after every earlier
// adapter's dump file, as one adapter after another would (two boards with
// one address want the same file name).
Task<> command_dump(RunContext& run) {
  DumpWords dump;
  co_await read_dump_words(run.eeprom(), dump);
  co_await earlier_adapters_past(run, Handoff::kDumpFile);
  const std::string name = dump_file_name(run.adapter());
  run.state.result = write_dump(run.platform, run.adapter_number(), name, dump);
  con_printf(run.platform, "Done.\n");
  // The name comes from the MAC address: say which file this adapter's is.
  if (run.state.result == kResultOk)
    con_note(run.platform, "vornax: adapter %i: the EEPROM's %i words were written to %s.\n", run.adapter_number(),
             dump.count, name.c_str());
}

Task<> command_address_only(RunContext& run) { co_await assign_address(run); }

Task<> command_image_only(RunContext& run) { co_await program_image_step(run); }

}  // namespace vornax
