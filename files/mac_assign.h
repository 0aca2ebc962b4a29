// MAC address assignment from an address file (with the log "eelog.dat") or
// from the text of a "-MAC=" option. Taking the address (reading the address
// file, putting the new log in place) and programming it are apart, so a run
// that works on several adapters in parallel can take every adapter's
// address first, in slot order, before any is programmed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/task.h"
#include "eeprom/eeprom_device.h"
#include "files/address_file_assign.h"
#include "files/mac_address.h"
#include "files/word_write_report.h"
#include "pci/adapter_table.h"
#include "platform/platform.h"

namespace vornax {

inline constexpr const char* kLogFileName = "eelog.dat";

// The address one assignment programs, as taken.
struct AddressTake {
  bool from_text = false;          // "-MAC=": no address file, no log
  std::string source;              // the address file's name or the "-MAC=" text
  AddressFileResult file;          // the address file step, when not from_text
  std::optional<MacBytes> address; // what to program; none: nothing is programmed
};

// Takes the address for the current adapter (the files in `dir`, our notes to
// p's console). address_source is the run's address file: the file named on
// the command line is only read, and the log the take writes is its marked
// copy, so after a take address_source names that log. The next adapter of the
// same run then goes on from there, as the next run would, and never gets the
// address the adapter before it got.
AddressTake take_address(Platform& p, const WorkDir& dir, std::string& address_source, bool mac_given);

// What programming a taken address did.
struct AddressWrite {
  bool all_written = false;  // every word of it and the checksum word verified
  // The part holds the address asked for, or took some of it (its address
  // changed): a person or a script is never told of an update that did not
  // happen.
  bool updated = false;
};

// Programs the taken address, if there is one, into words 0 to 2 and the
// checksum word, handing each word's write to `report` as it ends; then reads
// the address back into the record, so the record (and a later dump's name)
// shows what the EEPROM holds.
Task<AddressWrite> program_taken_address(EepromDevice eeprom, AdapterRecord& adapter, const AddressTake& take,
                                         WordWriteReport& report);
void mac_text_to_bytes(const char* text, uint8_t bytes[6]);

}  // namespace vornax
