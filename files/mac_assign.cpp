// Assigning the current adapter's MAC address (EEPROM words 0..2) from an
// address file or from a "-MAC=" text, then showing what the EEPROM holds.
#include "files/mac_assign.h"

#include <algorithm>

#include "common/result_codes.h"
#include "eeprom/checksum.h"
#include "eeprom/microwire.h"
#include "files/address_file_assign.h"
#include "files/hex_digits.h"
#include "files/mac_address.h"
#include "pci/discovery.h"
#include "platform/console_print.h"

namespace vornax {
namespace {

// Words 0, 1, 2 in this order, then the checksum; "-NOCHKSUM" does not apply.
// A failed word does not stop the others. True when every write verified.
Task<bool> program_address(EepromDevice eeprom, const MacBytes& bytes) {
  const MacWords words = mac_bytes_to_words(bytes);
  bool all_written = true;
  for (size_t k = 0; k < words.size(); ++k) {
    if (co_await eeprom_write_word(eeprom, static_cast<uint16_t>(k), words[k]) != EepromWriteStatus::kWritten)
      all_written = false;
  }
  if (co_await eeprom_update_checksum(eeprom) != EepromWriteStatus::kWritten) all_written = false;
  co_return all_written;
}

// Re-read the address, so the record (and a later dump's name) shows what the
// EEPROM holds, and show it. The line says "updated to" only when the address
// was programmed and the EEPROM holds it, or when the EEPROM's address changed
// at all (a part that took some words); else "not updated, still": a person
// or a script reading the screen is never told of an update that did not happen.
Task<> finish(EepromDevice eeprom, AdapterRecord& adapter, int adapter_number, const std::optional<MacBytes>& address,
              bool all_written) {
  const std::array<uint8_t, 6> before = adapter.mac;
  co_await read_adapter_mac(eeprom, adapter);
  const bool holds_it = address && all_written && std::equal(address->begin(), address->end(), adapter.mac.begin());
  if (address && (holds_it || adapter.mac != before)) {
    con_printf(eeprom.platform, "\n %i: Eeprom MAC Address updated to %s", adapter_number, adapter.mac_text);
  } else {
    con_printf(eeprom.platform, "\n %i: Eeprom MAC Address not updated, still %s", adapter_number, adapter.mac_text);
  }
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

}  // namespace

AddressTake take_address(Platform& p, const WorkDir& dir, std::string& address_source, bool mac_given) {
  AddressTake take;
  take.from_text = mac_given;
  take.source = address_source;
  if (mac_given) {
    // Fewer than 12 leading hex digits: nothing is programmed, the old address is shown.
    take.address = mac_from_text(address_source);
    return take;
  }
  // The log is in place when this returns; the address is programmed later.
  take.file = assign_from_address_file({dir, p.calendar, p.console}, address_source, kLogFileName,
                                       [&take](const MacBytes& bytes) { take.address = bytes; });
  if (take.file.outcome == AddressFileOutcome::kDone)
    address_source = pool_log_path(dir, address_source, kLogFileName);
  return take;
}

Task<int16_t> program_taken_address(EepromDevice eeprom, AdapterRecord& adapter, int adapter_number,
                                    const AddressTake& take) {
  Platform& p = eeprom.platform;
  if (!take.from_text) {
    switch (take.file.outcome) {
      case AddressFileOutcome::kCannotOpen:
        con_printf(p, "File cannot be opened for reading\n");
        con_note(p, "vornax: adapter %i: the address file %s cannot be opened for reading: %s.\n", adapter_number,
                 take.source.c_str(), take.file.why.c_str());
        co_return kResultFileError;
      case AddressFileOutcome::kLogNotWritable:
        con_printf(p, "\n%s", take.file.error.c_str());
        co_return kResultFileError;
      case AddressFileOutcome::kDone:
        break;
    }
  }
  bool all_written = false;
  if (take.address) all_written = co_await program_address(eeprom, *take.address);
  co_await finish(eeprom, adapter, adapter_number, take.address, all_written);
  if (!take.address) {
    if (take.from_text)
      note_text_not_hex(p, adapter_number, take.source);
    else
      note_file_exhausted(p, adapter_number, take.source);
    co_return kResultFileError;
  }
  co_return all_written ? kResultOk : kResultWriteFailed;
}

}  // namespace vornax
