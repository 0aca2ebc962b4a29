// The production record's lines: one JSON object each (JSON Lines), as
// docs/record.schema.json describes them. A board's record after its work,
// a closing record with the run's exit code.
#pragma once

#include <optional>
#include <string>

#include "files/board_record.h"
#include "platform/platform.h"

namespace vornax {

inline constexpr int kRecordFormat = 1;  // "format" of every line; raised when a key changes meaning

// What every line of one run names.
struct RecordHeader {
  std::string time;  // ISO 8601 with the zone's offset
  std::string host;
  std::string program;
  std::string version;
  long pid = 0;
};

// What the record adds to a board's work from outside the run.
struct BoardExtras {
  std::optional<std::string> interface;      // the Linux interface, where the kernel has one
  std::optional<std::string> image_sha256;   // of the image programmed, when it could be read
  std::optional<std::string> verify_sha256;  // of the image verified against
};

// "2026-12-17T06:03:39+01:00".
std::string iso_time_text(const LocalTime& time);

// One line each, with its line feed.
std::string board_record_line(const RecordHeader& header, const BoardRecord& board, const BoardExtras& extras);
std::string run_end_line(const RecordHeader& header, int boards, int exit_code);

}  // namespace vornax
