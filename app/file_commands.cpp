// Image file, MAC address and dump operations on the current adapter, and
// what they tell; the file handling itself lives in files/.
#include "app/file_commands.h"

#include "app/dump_file_name.h"
#include "app/parallel_run.h"
#include "app/write_messages.h"
#include "common/result_codes.h"
#include "files/dump_file.h"
#include "files/hex_digits.h"
#include "files/image_file.h"
#include "files/mac_assign.h"
#include "platform/console_print.h"

namespace vornax {
namespace {

// A longer image than the part takes is cut to the part's size: say which
// words were left out. The image line before it has no line feed yet.
void note_words_left_out(Platform& p, int adapter_number, const ImageLoad& load, int part_words) {
  if (load.image.words_in_file <= static_cast<size_t>(part_words)) return;
  con_note(p, "\nvornax: adapter %i: the image file %s holds %zu words and this EEPROM %i; words %i to %zu of the "
              "file were left out.\n",
           adapter_number, load.name.c_str(), load.image.words_in_file, part_words, part_words,
           load.image.words_in_file - 1);
}

Task<> program_image_step(RunContext& run) {
  Platform& p = run.platform;
  const int adapter = run.adapter_number();
  const ImageLoad load = image_input(run);
  if (!load.readable) {
    con_printf(p, "File cannot be opened for reading\n");
    con_note(p, "vornax: adapter %i: the image file %s cannot be opened for reading: %s.\n", adapter,
             load.name.c_str(), load.why.c_str());
    run.state.result = kResultFileError;
    co_return;
  }
  PrintedWordWrites report(p, &run.failed_words);
  const ImageWrite done = co_await program_image(run.eeprom(), load.image, report);
  con_printf(p, "\n");
  if (done.all_written)
    con_printf(p, " %i: Eeprom image (excluding MAC Address) updated successfully.", adapter);
  else
    con_printf(p, " %i: Eeprom image (excluding MAC Address) update failed.", adapter);
  note_words_left_out(p, adapter, load, done.part_words);
  run.state.result = done.all_written ? kResultOk : kResultWriteFailed;
}

// Why a "-MAC=" text programmed nothing: the first character that is not a
// hex digit (the command line has already made sure of 12 characters).
void note_text_not_hex(Platform& p, int adapter_number, const std::string& text) {
  const size_t digits = leading_hex_digits(text);
  if (digits == text.size()) {
    con_note(p, "\nvornax: adapter %i: MAC address not programmed: \"%s\" holds %zu hex digits, 12 are needed.\n",
             adapter_number, text.c_str(), digits);
    return;
  }
  con_note(p,
           "\nvornax: adapter %i: MAC address not programmed: \"%s\" holds '%c' at position %zu, which is not "
           "a hex digit; give 12 hex digits (0-9, A-F) after -MAC=.\n",
           adapter_number, text.c_str(), text[digits], digits + 1);
}

void note_file_exhausted(Platform& p, int adapter_number, const std::string& path) {
  con_note(p,
           "\nvornax: adapter %i: MAC address not programmed: %s has no unused line that begins with 12 hex "
           "digits (a line holding '/' is used); add fresh addresses to it or name another address file.\n",
           adapter_number, path.c_str());
}

// An address file that could not be read or whose log could not be written
// programs nothing: the line says why. True when the address may be programmed.
bool address_file_taken(Platform& p, int adapter_number, const AddressTake& take) {
  if (take.from_text) return true;
  switch (take.file.outcome) {
    case AddressFileOutcome::kCannotOpen:
      con_printf(p, "File cannot be opened for reading\n");
      con_note(p, "vornax: adapter %i: the address file %s cannot be opened for reading: %s.\n", adapter_number,
               take.source.c_str(), take.file.why.c_str());
      return false;
    case AddressFileOutcome::kLogNotWritable:
      con_printf(p, "\n%s", take.file.error.c_str());
      return false;
    case AddressFileOutcome::kDone:
      break;
  }
  return true;
}

// The address line says "updated to" only when the EEPROM took the address,
// else "not updated, still" with what it holds.
Task<> assign_address(RunContext& run) {
  Platform& p = run.platform;
  const int adapter = run.adapter_number();
  const AddressTake take = address_input(run);
  if (!address_file_taken(p, adapter, take)) {
    run.state.result = kResultFileError;
    co_return;
  }
  PrintedWordWrites report(p, &run.failed_words);
  const AddressWrite done = co_await program_taken_address(run.eeprom(), run.adapter(), take, report);
  if (done.updated)
    con_printf(p, "\n %i: Eeprom MAC Address updated to %s", adapter, run.adapter().mac_text);
  else
    con_printf(p, "\n %i: Eeprom MAC Address not updated, still %s", adapter, run.adapter().mac_text);
  if (!take.address) {
    if (take.from_text)
      note_text_not_hex(p, adapter, take.source);
    else
      note_file_exhausted(p, adapter, take.source);
    run.state.result = kResultFileError;
    co_return;
  }
  run.state.result = done.all_written ? kResultOk : kResultWriteFailed;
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
  Platform& p = run.platform;
  const int adapter = run.adapter_number();
  DumpWords dump;
  co_await read_dump_words(run.eeprom(), dump);
  co_await earlier_adapters_past(run, Handoff::kDumpFile);
  const std::string name = dump_file_name(run.adapter());
  const DumpWriteOutcome outcome =
      write_dump(run.options.directory, name, dump, [&] { con_printf(p, "\n %i  Writing EEPROM image to file...", adapter); });
  switch (outcome) {
    case DumpWriteOutcome::kWritten:
      break;
    case DumpWriteOutcome::kExists:
      con_printf(p, "\n %i  ERROR: File <%s> already exists.", adapter, name.c_str());
      break;
    case DumpWriteOutcome::kAccessError:
      con_printf(p, "\n %i  ERROR: File <%s> Access Error.", adapter, name.c_str());
      break;
  }
  run.state.result = outcome == DumpWriteOutcome::kWritten ? kResultOk : kResultFileError;
  con_printf(p, "Done.\n");
  // The name comes from the MAC address: say which file this adapter's is.
  if (run.state.result == kResultOk)
    con_note(p, "vornax: adapter %i: the EEPROM's %i words were written to %s.\n", adapter, dump.count,
             name.c_str());
}

Task<> command_address_only(RunContext& run) { co_await assign_address(run); }

Task<> command_image_only(RunContext& run) { co_await program_image_step(run); }

}  // namespace vornax
