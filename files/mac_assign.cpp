// Assigning the current adapter's MAC address (EEPROM words 0..2) from an
// address file or from a "-MAC=" text, then showing what the EEPROM holds.
#include "files/mac_assign.h"

#include "common/result_codes.h"
#include "eeprom/checksum.h"
#include "eeprom/microwire.h"
#include "files/address_file_assign.h"
#include "files/mac_address.h"
#include "pci/discovery.h"
#include "platform/console_print.h"

namespace vornax {
namespace {

// Words 0, 1, 2 in this order, then the checksum; "-NOCHKSUM" does not apply.
void program_address(Platform& p, AdapterRecord& adapter, const MacBytes& bytes) {
  const EepromDevice eeprom = adapter_eeprom(p, adapter);
  const MacWords words = mac_bytes_to_words(bytes);
  for (size_t k = 0; k < words.size(); ++k) eeprom_write_word(eeprom, static_cast<uint16_t>(k), words[k]);
  eeprom_update_checksum(eeprom);
}

// Re-read the address, so the record (and a later dump's name) shows what the EEPROM holds.
void finish(Platform& p, AdapterRecord& adapter, int adapter_number) {
  read_adapter_mac(p, adapter);
  con_printf(p, "\n %i: Eeprom MAC Address updated to %s", adapter_number, adapter.mac_text);
}

}  // namespace

int16_t assign_mac_address(Platform& p, AdapterRecord& adapter, int adapter_number,
                           const std::string& address_arg, bool mac_given) {
  if (mac_given) {
    // Fewer than 12 leading hex digits: nothing is programmed, the old address is shown.
    if (const auto bytes = mac_from_text(address_arg)) program_address(p, adapter, *bytes);
    finish(p, adapter, adapter_number);
    return kResultOk;
  }

  const AddressFileResult result = assign_from_address_file(
      address_arg, kLogFileName, p.calendar,
      [&](const MacBytes& bytes) { program_address(p, adapter, bytes); });
  switch (result.outcome) {
    case AddressFileOutcome::kCannotOpen:
      con_printf(p, "File cannot be opened for reading\n");
      return kResultFileError;
    case AddressFileOutcome::kLogNotWritable:
      con_printf(p, "\n%s", result.error.c_str());
      return kResultFileError;
    case AddressFileOutcome::kDone:
      break;
  }
  finish(p, adapter, adapter_number);
  return kResultOk;
}

}  // namespace vornax
