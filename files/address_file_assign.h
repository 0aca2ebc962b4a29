// Taking the next address from an address file and keeping its log, with the
// EEPROM programming handed in, so the file handling stands on its own.
//
// The address file is read whole first, so the log may be the address file
// itself. The new log is written completely to a temporary file beside the
// log and renamed over it BEFORE anything is programmed: an address
// programmed but not logged would be handed out again, while one logged but
// not programmed is merely lost. A crash never leaves a torn log.
#pragma once

#include <functional>
#include <string>

#include "files/mac_address.h"
#include "platform/platform.h"

namespace vornax {

enum class AddressFileOutcome {
  kDone,            // log replaced; an address was programmed if one was free
  kCannotOpen,      // the address file cannot be read; nothing touched
  kLogNotWritable,  // the new log cannot be written or put in place; nothing programmed
};

struct AddressFileResult {
  AddressFileOutcome outcome = AddressFileOutcome::kDone;
  bool programmed = false;
  std::string error;  // one "ERROR: ..." line when the log cannot be written
};

using ProgramAddress = std::function<void(const MacBytes&)>;

AddressFileResult assign_from_address_file(const std::string& address_path,
                                           const std::string& log_path, Calendar& calendar,
                                           const ProgramAddress& program);

}  // namespace vornax
