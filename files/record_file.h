// The production record file: JSON Lines appended by every station of a line,
// often on one shared directory.
//
// Each line is appended under the address pool's kind of lock
// (files/pool_lock.h: a POSIX record lock on "<FILE>.lock", carried by
// network file systems, dropped however a process ends), as one write(2) of
// the whole line, then flushed to the disk (fsync, and the directory's when
// the file was new) before the next step of the run: lines never interleave,
// and a record the run has written survives a power cut. Should a crash
// still leave part of a line at the end, the next station to append cuts it
// off first, so the file holds whole records only.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "files/board_record.h"
#include "files/pool_lock.h"
#include "files/record_json.h"
#include "files/work_dir.h"
#include "platform/platform.h"

namespace vornax {

// Appends `line` (one whole line with its line feed) to `path` in `dir`.
// Returns "" when it is durable, else what went wrong, for a message.
std::string append_record_line(const WorkDir& dir, const std::string& path, const std::string& line,
                               const PoolLockWait& wait);

// Where the lines of one run get what they name besides the boards.
struct RecordSource {
  std::string program;
  std::string version;
  std::string host;
  Calendar& calendar;
  // The network interface the host's kernel gave the board's function, if any.
  std::function<std::optional<std::string>(const BoardRecord&)> interface_of;
  Console& notes;  // our notes: a lock that is busy, a record that could not be written
};

class RecordFile final : public BoardRecorder {
 public:
  RecordFile(WorkDir dir, std::string path, RecordSource source);

  // Before the run: whether the file can be opened for appending (it is
  // created when missing). "" when it can, else why not.
  std::string check_writable() const;

  void board_done(const BoardRecord& board) override;
  // The closing record; false when it could not be written.
  bool run_end(int exit_code);

  int boards() const { return boards_; }
  // Whether a record could not be written (a note said which and why).
  bool failed() const { return failed_; }

 private:
  RecordHeader header();
  std::optional<std::string> image_sha256(const std::string& name);
  bool append(const std::string& line, const std::string& what);

  WorkDir dir_;
  std::string path_;
  RecordSource source_;
  std::map<std::string, std::optional<std::string>> image_sums_;  // by name: each image hashed once a run
  int boards_ = 0;
  bool failed_ = false;
};

}  // namespace vornax
