// Image file, MAC address and dump operations on the current adapter; the
// file handling itself lives in files/.
#include "app/file_commands.h"

#include "app/dump_file_name.h"
#include "common/result_codes.h"
#include "files/dump_file.h"
#include "files/image_file.h"
#include "files/mac_assign.h"
#include "platform/console_print.h"

namespace vornax {
namespace {

void program_image(RunContext& run) {
  run.state.result = program_image_file(run.platform, run.adapter(), run.adapter_number(), run.options.image_path);
}

void assign_address(RunContext& run) {
  run.state.result = assign_mac_address(run.platform, run.adapter(), run.adapter_number(),
                                        run.options.address_arg, run.options.mac_given != 0);
}

}  // namespace

// Image, then address. A failed image step is not hidden by a successful
// address step: the run ends with the image's failure code, so a script never
// takes a board whose image could not be read or did not take for a finished one.
void command_image_and_address(RunContext& run) {
  program_image(run);
  const int16_t image_result = run.state.result;
  assign_address(run);
  if (image_result != kResultOk && run.state.result == kResultOk) run.state.result = image_result;
}

void command_dump(RunContext& run) {
  AdapterRecord& adapter = run.adapter();
  run.state.result =
      dump_eeprom(adapter_eeprom(run.platform, adapter), run.adapter_number(), dump_file_name(adapter));
  con_printf(run.platform, "Done.\n");
}

void command_address_only(RunContext& run) { assign_address(run); }

void command_image_only(RunContext& run) { program_image(run); }

}  // namespace vornax
