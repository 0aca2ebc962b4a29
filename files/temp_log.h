// The new log on its way into place: written beside the old log under a name
// that no reader takes for the log (".eelog.dat.<pid>.tmp"), flushed to the
// disk, renamed over the log, and the directory flushed (the durable replace
// of files/output_file.h), so that once an address is programmed its log
// survives a power cut. Only the holder of the pool's lock writes one, so any
// such file found under the lock is the leftover of a station that was
// stopped half way, and is removed.
#pragma once

#include <string>
#include <string_view>

#include "files/output_file.h"
#include "files/work_dir.h"
#include "platform/platform.h"

namespace vornax {

// What failed on the way; error is the errno, 0 when nothing did.
struct LogStepFailure {
  int error = 0;
  const char* step = "";  // "write", "replace", "flush the directory of"
};

class TempLog {
 public:
  // log_path as messages show it; `dir` resolves it.
  TempLog(const WorkDir& dir, const std::string& log_path);

  // Creating the file; error 0 when it is open for writing.
  LogStepFailure created() const;
  LogStepFailure append(std::string_view bytes);
  // Flush the whole text to the disk and close the file.
  LogStepFailure finish();
  // Rename over the log: from here on the log is the new one.
  LogStepFailure replace_log();
  // Flush the directory, so the rename survives a power cut.
  LogStepFailure make_durable();

 private:
  OutputFile file_;  // removes the temporary file unless it became the log
};

// The temporary logs of `log_path` lying in its directory (call only under the
// pool's lock); each is removed with a note to `notes`. Returns how many.
int remove_stale_temp_logs(const WorkDir& dir, const std::string& log_path, Console* notes);

}  // namespace vornax
