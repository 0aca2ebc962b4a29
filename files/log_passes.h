// The passes over the address file and the older log that make the new log,
// each streamed in pieces of kLogChunkBytes, so a run's memory does not grow
// with the pool: only the addresses recorded as used are kept (8 bytes each).
#pragma once

#include <cstddef>
#include <optional>

#include "files/address_log.h"
#include "files/file_open.h"
#include "files/mac_address.h"
#include "files/temp_log.h"
#include "files/used_addresses.h"

namespace vornax {

inline constexpr size_t kLogChunkBytes = 64 * 1024;

// Notes every address the file records as used, then seals the set and
// rewinds the file. False when the file cannot be read to its end.
bool note_used_addresses(InputFile& file, UsedAddresses& used);

// Copies the address file into the new log, line by line, deciding as it goes.
// False when the address file cannot be read to its end; `written` tells a
// failed write.
bool stream_log(InputFile& input, TempLog& temp, AddressLogBuilder& builder, LogStepFailure& written);

// Appends the older log's records of addresses handed out that the new log
// does not hold already (`held`: those the address file records; `taken`:
// the address just taken), unchanged, so no record of an address handed out
// is lost when the log is written from another address file.
bool append_older_records(InputFile& older, const UsedAddresses& held, const std::optional<MacBytes>& taken,
                          TempLog& temp, LogStepFailure& written);

}  // namespace vornax
