// Both programs' --record: the run's record file, checked before the utility
// runs, and closed with the run's exit code in a closing record.
#pragma once

#include <memory>
#include <string>

#include "files/record_file.h"

namespace vornax {

// EX_IOERR of sysexits.h: a record could not be written (a note said which and why).
inline constexpr int kExitRecordNotWritten = 74;

// The record file at `path`, or nullptr with `why` set when it cannot be
// opened for appending.
inline std::unique_ptr<RecordFile> open_record(const std::string& path, RecordSource source, std::string& why) {
  auto record = std::make_unique<RecordFile>(WorkDir{}, path, std::move(source));
  why = record->check_writable();
  if (!why.empty()) return nullptr;
  return record;
}

// After the run: the closing record with the code the run ends with, which
// is 74 when any of its records could not be written.
inline int close_record(RecordFile* record, int code) {
  if (record == nullptr) return code;
  if (record->failed()) code = kExitRecordNotWritten;
  if (!record->run_end(code)) code = kExitRecordNotWritten;
  return code;
}

}  // namespace vornax
