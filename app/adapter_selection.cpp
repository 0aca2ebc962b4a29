// The slots a run works on, and the notes for the selected slots it skips.
#include "app/adapter_selection.h"

#include "platform/console_print.h"

namespace vornax {
namespace {

// Splits the slots ticked in the options into those the run works on and those it passes over,
// then turns the skipped ones into notes. select_slots moves the table from slot to slot and files
// each under worked or skipped with a reason; note_skipped_slots later reads that Selection
// without touching the table. Slots count from 0 inside and from 1 in the text, hence the + 1
// here.
void note_skipped(Platform& p, const SkippedSlot& s, const RunOptions& options, uint8_t adapter_count) {
  const int number = s.slot + 1;
  if (s.reason == SkipReason::kNoAdapter) {
    if (adapter_count == 1) {
      con_note(p, "vornax: adapter %i not worked on: there is no such adapter; the listing shows adapter 1 only.\n",
               number);
    } else {
      con_note(p, "vornax: adapter %i not worked on: there is no such adapter; the listing shows adapters 1 to %i.\n",
               number, adapter_count);
    }
    return;
  }
  con_note(p,
           "vornax: adapter %i not worked on: its device ID is %04X and the run works on %04X adapters; give "
           "-device=%04X to work on it.\n",
           number, s.device_id, static_cast<unsigned>(options.selected_device_id), s.device_id);
}

}  // namespace

Selection select_slots(const RunOptions& options, AdapterTable& table) {
  Selection selection;
  for (int slot = 0; slot < kAdapterSlots; ++slot) {
    const size_t i = static_cast<size_t>(slot);
    if (options.selected[i] != 1) continue;
    if (select_adapter(table, slot, options.selected_device_id)) {
      selection.worked.push_back(slot);
      continue;
    }
    // Read only after select_adapter has refused the slot; the code relies on that call having
    // made the slot current even so, since the device ID noted comes from here.
    const AdapterRecord& record = table.current_adapter();
    // With two adapters, slot 2 (adapter 3) is empty, while a refused slot 1 holds an adapter of
    // another ID.
    const bool empty = slot >= table.adapter_count;
    selection.skipped.push_back(SkippedSlot{slot, empty ? SkipReason::kNoAdapter : SkipReason::kOtherDevice,
                                            record.device_id, options.named[i] != 0});
  }
  return selection;
}

bool operation_requested(const RunOptions& o) {
  return o.image_and_address || o.read_word || o.write_word || o.clear_bits || o.set_bits || o.dump ||
         o.boot_disable || o.boot_enable || o.wol_disable || o.wol_enable || o.address_only || o.image_only;
}

int note_skipped_slots(Platform& p, const Selection& selection, const RunOptions& options, uint8_t adapter_count) {
  if (selection.worked.empty() && selection.skipped.empty()) {
    con_note(p,
             "vornax: no adapter selected, so nothing was done; choose one with -nic=N (1 to %i) or all with "
             "-all.\n",
             adapter_count);
    return -1;
  }
  int last_named = -1;
  for (const SkippedSlot& s : selection.skipped) {
    if (s.named) last_named = s.slot;
    // An unnamed slot is noted only when nothing was worked on. The list ascends, so the last
    // named slot seen is the highest.
    if (s.named || selection.worked.empty()) note_skipped(p, s, options, adapter_count);
  }
  return last_named;
}

}  // namespace vornax
