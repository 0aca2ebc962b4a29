// The run sequence: banner, override pre-scan, discovery, listing, command
// line, then the requested operations on each selected adapter in a fixed order.
#include "app/run_sequence.h"

#include "app/banner.h"
#include "app/command_line.h"
#include "app/config_commands.h"
#include "app/file_commands.h"
#include "app/program_exit.h"
#include "common/result_codes.h"
#include "app/run_context.h"
#include "app/word_commands.h"
#include "pci/adapter_table.h"
#include "pci/discovery.h"
#include "platform/console_print.h"

namespace vornax {
namespace {

// The operations of one adapter, in the order they are performed; each runs
// only when the command line asked for it.
struct Operation {
  uint8_t RunOptions::*requested;
  void (*perform)(RunContext&);
};

constexpr Operation kOperationOrder[] = {
    {&RunOptions::image_and_address, command_image_and_address},
    {&RunOptions::read_word, command_read_word},
    {&RunOptions::write_word, command_write_word},
    {&RunOptions::clear_bits, command_clear_bits},
    {&RunOptions::set_bits, command_set_bits},
    {&RunOptions::dump, command_dump},
    {&RunOptions::boot_disable, command_boot_disable},
    {&RunOptions::boot_enable, command_boot_enable},
    {&RunOptions::wol_disable, command_wol_disable},
    {&RunOptions::wol_enable, command_wol_enable},
    {&RunOptions::address_only, command_address_only},
    {&RunOptions::image_only, command_image_only},
};

void print_banner(Platform& p) {
  con_printf(p, "\n%s - %s\n%s\n", kVersionText, kTitleText, kNoticeText);
}

void print_listing(Platform& p, AdapterTable& table, const RunOptions& options) {
  con_printf(p, "\nNIC Bus Dev Vendor-Device  Network Address   PWA Number  Size Checksum");
  con_printf(p, "\n=== === === ============= ================= ============ ==== ========");
  list_adapters(p, table, options.selected_device_id);
}

// An adapter that is not of the chosen device ID (or an empty slot) is skipped
// without a message. A failure stops nothing, and a later success does not
// hide it: the run ends with the last failure.
void work_on_slot(RunContext& run, int slot) {
  run.state.adapter_index = static_cast<int16_t>(slot);
  if (!select_adapter(run.table, slot, run.options.selected_device_id)) return;
  for (const Operation& operation : kOperationOrder) {
    if (!(run.options.*operation.requested)) continue;
    operation.perform(run);
    if (run.state.result != kResultOk) run.state.failure = run.state.result;
  }
}

int16_t run_sequence(Platform& p, int argc, char** argv, RunOptions& options, AdapterTable& table,
                     RunState& state) {
  state.result = kResultOk;
  state.failure = kResultOk;
  state.adapter_index = 0;
  options.mac_given = 0;

  p.console.clear_screen();
  print_banner(p);

  // Discovery accepts an adapter whose ID dword equals the override, so the
  // override is taken before the rest of the command line is looked at.
  options.override_id = prescan_override_id(argc, argv);

  table.adapter_count = static_cast<uint8_t>(discover_adapters(p, options.override_id, table));
  if (table.adapter_count == 0) {
    con_printf(p, "\n\nERROR: No NIC Found in System.");
    return kResultNoAdapter;
  }

  print_listing(p, table, options);
  parse_options(p, argc, argv, options, table.adapter_count);

  RunContext run{p, options, table, state};
  for (int slot = 0; slot < kAdapterSlots; ++slot) {
    if (options.selected[static_cast<size_t>(slot)] == 1) work_on_slot(run, slot);
  }
  return state.failure;
}

}  // namespace

int run_program(Platform& p, int argc, char** argv, const RunSettings& settings) {
  (void)settings;
  RunOptions options;
  AdapterTable table;
  RunState state;
  try {
    return run_sequence(p, argc, argv, options, table, state);
  } catch (const ProgramExit& exit) {
    return exit.code;
  }
}

}  // namespace vornax
