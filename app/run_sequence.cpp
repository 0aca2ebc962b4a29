// The run sequence: banner, override pre-scan, discovery, listing, command
// line, then the requested operations on each selected adapter in a fixed order.
#include "app/run_sequence.h"

#include <optional>
#include <string>

#include "app/adapter_selection.h"
#include "app/board_check.h"
#include "app/board_recording.h"
#include "app/banner.h"
#include "app/command_line.h"
#include "app/config_commands.h"
#include "app/dump_file_name.h"
#include "app/file_commands.h"
#include "app/program_exit.h"
#include "common/result_codes.h"
#include "app/parallel_run.h"
#include "app/run_context.h"
#include "app/word_commands.h"
#include "app/word_operands.h"
#include "files/image_parse.h"
#include "pci/adapter_table.h"
#include "pci/discovery.h"
#include "platform/console_print.h"

namespace vornax {
namespace {

// The input files an operation reads, image before address.
enum Inputs : uint8_t { kNoInput = 0, kImage = 1, kAddress = 2 };
constexpr Handoff kNoHandoff = Handoff::kCount;

// The operations of one adapter, in the order they are performed; each runs
// only when the command line asked for it. Once an adapter is past an
// operation that hands something on, the next adapter may take it.
struct Operation {
  const char* name;  // as the record names it
  uint8_t RunOptions::*requested;
  Task<> (*perform)(RunContext&);
  uint8_t inputs;
  Handoff hands_on;
};

constexpr Operation kOperationOrder[] = {
    {"image-and-address", &RunOptions::image_and_address, command_image_and_address, kImage | kAddress, kNoHandoff},
    {"read-word", &RunOptions::read_word, command_read_word, kNoInput, kNoHandoff},
    {"write-word", &RunOptions::write_word, command_write_word, kNoInput, kNoHandoff},
    {"clear-bits", &RunOptions::clear_bits, command_clear_bits, kNoInput, kNoHandoff},
    {"set-bits", &RunOptions::set_bits, command_set_bits, kNoInput, Handoff::kWordValue},
    {"dump", &RunOptions::dump, command_dump, kNoInput, Handoff::kDumpFile},
    {"boot-rom-disable", &RunOptions::boot_disable, command_boot_disable, kNoInput, kNoHandoff},
    {"boot-rom-enable", &RunOptions::boot_enable, command_boot_enable, kNoInput, kNoHandoff},
    {"wol-disable", &RunOptions::wol_disable, command_wol_disable, kNoInput, kNoHandoff},
    {"wol-enable", &RunOptions::wol_enable, command_wol_enable, kNoInput, kNoHandoff},
    {"address", &RunOptions::address_only, command_address_only, kAddress, kNoHandoff},
    {"image", &RunOptions::image_only, command_image_only, kImage, kNoHandoff},
};

void print_banner(Platform& p) {
  con_printf(p, "\n%s - %s\n%s\n", kVersionText, kTitleText, kNoticeText);
}

void print_listing(Platform& p, AdapterTable& table, const RunOptions& options) {
  con_printf(p, "\nNIC Bus Dev Vendor-Device  Network Address   PWA Number  Size Checksum");
  con_printf(p, "\n=== === === ============= ================= ============ ==== ========");
  list_adapters(p, table, options.selected_device_id);
}

// The requested operations on one adapter. A failure stops nothing, and a
// later success does not hide it: the run ends with the last failure. With
// --record, the board's record follows its work, whatever the outcome; with
// --verify, the check is the one operation.
Task<> work_on_adapter(RunContext& run) {
  std::optional<BoardRecord> board;
  if (run.options.recorder != nullptr) board = board_record_start(run);
  int16_t adapter_failure = kResultOk;
  if (run.options.verify != nullptr) {
    co_await command_verify(run, board ? &*board : nullptr);
    run.state.performed = true;
    adapter_failure = run.state.result;
    if (board) record_operation(run, *board, "verify");
  }
  for (const Operation& operation : kOperationOrder) {
    if (run.options.*operation.requested) {
      co_await operation.perform(run);
      run.state.performed = true;
      if (board) record_operation(run, *board, operation.name);
      if (run.state.result != kResultOk) {
        run.state.failure = run.state.result;
        run.state.failed_slot = run.state.adapter_index;
        adapter_failure = run.state.result;
      }
    }
    if (operation.hands_on != kNoHandoff) run.parallel.pass(run.lane, operation.hands_on);
  }
  if (!board) co_return;
  co_await board_record_finish(run, *board, adapter_failure);
  run.options.recorder->board_done(*board);
}

// A dump of one adapter that creates the input file a later operation reads
// would make taking the inputs ahead read something else. Such a run works
// one adapter after another.
bool inputs_may_be_dumps(const RunOptions& options) {
  if (!options.dump) return false;
  const bool image_read = options.image_and_address || options.image_only;
  const bool address_file_read = (options.image_and_address || options.address_only) && !options.mac_given;
  return (image_read && may_be_dump_file(options.image_path)) ||
         (address_file_read && may_be_dump_file(options.address_arg));
}

bool programs_parts(const RunOptions& options) {
  return options.image_and_address || options.write_word || options.clear_bits || options.set_bits ||
         options.boot_disable || options.boot_enable || options.wol_disable || options.wol_enable ||
         options.address_only || options.image_only;
}

// In a parallel run every input file is taken ahead for every adapter, in the
// order the run one adapter after another reads them; then the lanes run. An
// adapter takes one address however many of its operations program one.
void take_inputs_ahead(ParallelRun& run, const RunOptions& options) {
  for (size_t lane = 0; lane < run.lanes(); ++lane) {
    bool address_taken = false;
    for (const Operation& operation : kOperationOrder) {
      if (!(options.*operation.requested)) continue;
      if (operation.inputs & kImage) run.take_image(lane);
      if ((operation.inputs & kAddress) && !address_taken) {
        run.take_address(lane);
        address_taken = true;
      }
    }
  }
}

void work_on_adapters(Platform& p, const RunOptions& options, AdapterTable& table, const std::vector<int>& slots,
                      RunState& state, const RunSettings& settings) {
  const bool parallel = settings.parallel && slots.size() > 1 && !inputs_may_be_dumps(options);
  ParallelRun run(p, options, table, slots, parallel, state);
  if (parallel) take_inputs_ahead(run, options);
  run.work(work_on_adapter, programs_parts(options), state);
}

// --verify reads only: the utility's operations are refused, and the image
// is read once, before any adapter. kResultOk when the run may go on.
int16_t take_verify_image(Platform& p, RunOptions& options, EepromImage& image) {
  if (options.verify_path.empty()) return kResultOk;
  if (operation_requested(options)) {
    con_note(p, "\nvornax: --verify only reads: leave out the utility's operations and select the adapters to "
                "check with -nic=N or -all.\n");
    return kExitOwnOptionMistake;
  }
  std::string why;
  if (!load_image_file(options.directory, options.verify_path, image, &why)) {
    con_note(p, "\nvornax: --verify: the image file %s cannot be opened for reading: %s.\n",
             options.verify_path.c_str(), why.c_str());
    return kResultFileError;
  }
  options.verify = &image;
  return kResultOk;
}

int16_t run_sequence(Platform& p, int argc, char** argv, RunOptions& options, AdapterTable& table,
                     RunState& state, const RunSettings& settings) {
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
    note_no_supported_adapter(p, table.seen, options.override_id);
    return kResultNoAdapter;
  }

  print_listing(p, table, options);
  parse_options(p, argc, argv, options, table.adapter_count);
  EepromImage verify_image;
  if (const int16_t refused = take_verify_image(p, options, verify_image); refused != kResultOk) return refused;

  // Everything that can refuse the run is settled before the first adapter
  // is worked on, so a refusal leaves every EEPROM as it was.
  const Selection selection = select_slots(options, table);
  const std::vector<int>& slots = selection.worked;
  if (!word_number_fits(p, options, table, slots)) return kResultBadParameter;
  if (!operation_requested(options) && options.verify == nullptr) return kResultOk;
  const int last_named_skip = note_skipped_slots(p, selection, options, table.adapter_count);
  if (slots.empty()) return kResultInvalidAdapter;

  state.word_value = options.word_value;
  work_on_adapters(p, options, table, slots, state, settings);
  if (state.verify_sum_wrong) return kResultChecksumWrong;
  if (state.verify_differs) return kResultDiffersFromImage;
  // A named adapter that was skipped fails in its slot's place.
  if (last_named_skip > state.failed_slot) return kResultInvalidAdapter;
  return state.failure;
}

}  // namespace

int run_program(Platform& p, int argc, char** argv, const RunSettings& settings) {
  RunOptions options;
  options.directory = settings.directory;
  options.recorder = settings.recorder;
  options.verify_path = settings.verify_image;
  AdapterTable table;
  RunState state;
  try {
    return run_sequence(p, argc, argv, options, table, state, settings);
  } catch (const ProgramExit& exit) {
    return exit.code;
  }
}

}  // namespace vornax
