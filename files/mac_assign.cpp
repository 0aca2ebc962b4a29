// Assigning the current adapter's MAC address (EEPROM words 0..2) from an
// address file or from a "-MAC=" text, then reading back what the EEPROM holds.
#include "files/mac_assign.h"

#include <algorithm>

#include "eeprom/checksum.h"
#include "eeprom/microwire.h"
#include "files/address_file_assign.h"
#include "files/mac_address.h"
#include "pci/discovery.h"

namespace vornax {
namespace {

// Words 0, 1, 2 in this order, then the checksum; "-NOCHKSUM" does not apply.
// A failed word does not stop the others. True when every write verified.
Task<bool> program_address(EepromDevice eeprom, const MacBytes& bytes, WordWriteReport& report) {
  const MacWords words = mac_bytes_to_words(bytes);
  bool all_written = true;
  for (size_t k = 0; k < words.size(); ++k) {
    const WordWrite word = co_await eeprom_write_word(eeprom, static_cast<uint16_t>(k), words[k]);
    report.report(word);
    all_written = all_written && word.written();
  }
  const WordWrite checksum = co_await eeprom_update_checksum(eeprom);
  report.report(checksum);
  co_return all_written && checksum.written();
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

Task<AddressWrite> program_taken_address(EepromDevice eeprom, AdapterRecord& adapter, const AddressTake& take,
                                         WordWriteReport& report) {
  AddressWrite done;
  if (take.address) done.all_written = co_await program_address(eeprom, *take.address, report);
  const std::array<uint8_t, 6> before = adapter.mac;
  co_await read_adapter_mac(eeprom, adapter);
  const bool holds_it =
      take.address && done.all_written && std::equal(take.address->begin(), take.address->end(), adapter.mac.begin());
  done.updated = take.address && (holds_it || adapter.mac != before);
  co_return done;
}

}  // namespace vornax
