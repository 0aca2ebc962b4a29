// Writing an output file, every step checked: the one routine behind the
// address log, the dump and vornax-sim's machine file.
//
// A file is written in one of two ways:
// - replacing a file: the text goes to a temporary file beside it (named by
//   the caller), which is flushed to the disk, renamed over the file, and the
//   directory flushed. A reader, or a run killed at any point, sees the old
//   text or the new, never a mix, and once in place the new text survives a
//   power cut. Only the holder of the file's lock writes the temporary, so
//   one found under its name is a leftover and is removed first (a link
//   there too: it is never written through).
// - creating a file: the file itself is created, never over anything (a
//   file, directory or link of that name makes it fail with EEXIST), and
//   removed again when a write, the flush or the close fails.
// Either way the new file is created exclusively, never through a link, and
// an unfinished one is removed on every way out. A file system that cannot
// flush (EINVAL) has nothing to flush: not an error. Paths are as the system
// takes them (see WorkDir::at).
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "files/unique_fd.h"

namespace vornax {

inline constexpr mode_t kOutputFileMode = 0666;  // narrowed by the process's umask

// The step that failed, for the caller's message.
enum class OutputStep {
  kNone,
  kRemoveLeftover,  // replacing: a leftover temporary could not be removed
  kCreate,
  kWrite,
  kFlush,
  kClose,
  kRename,          // replacing: the temporary could not take the file's place
  kOpenDirectory,
  kFlushDirectory,
};

struct OutputFailure {
  int error = 0;  // errno; 0 when nothing failed
  OutputStep step = OutputStep::kNone;
};

// Flushes a directory's entries to the disk, so that a name made in it
// survives a power cut. A file system that cannot flush a directory (EINVAL)
// counts as done.
OutputFailure flush_directory(const std::string& directory);

// Whether a created file is flushed to the disk before it counts as written.
enum class Flush { kLeftToSystem, kToDisk };

class OutputFile {
 public:
  static OutputFile replacing(std::string target, std::string temporary, mode_t mode = kOutputFileMode);
  static OutputFile creating(std::string target, Flush flush, mode_t mode = kOutputFileMode);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // The first step that failed; error 0 while none has. Creating the file is
  // the first step: check it before writing.
  const OutputFailure& failure() const { return failure_; }
  bool ok() const { return failure_.error == 0; }

  OutputFailure append(std::string_view bytes);
  // Flush (replacing, or creating with Flush::kToDisk) and close.
  OutputFailure finish();
  // Replacing: rename the temporary over the file. From here on the file is the new one.
  OutputFailure replace();
  // Flush the directory, so that the rename or the new name survives a power cut.
  OutputFailure make_durable();
  // Every step from here on: finish, then replace and make_durable where they apply.
  OutputFailure commit();

  // The file being written: the temporary when replacing.
  const std::string& written_path() const { return replacing_ ? temporary_ : target_; }

 private:
  OutputFile(std::string target, std::string temporary, bool replacing, bool flush, mode_t mode);
  OutputFailure fail(int error, OutputStep step);

  std::string target_, temporary_;
  bool replacing_;
  bool flush_;
  UniqueFd fd_;
  bool created_ = false;  // the written file is ours to remove until it is done
  bool done_ = false;     // created: written and closed; replacing: renamed
  OutputFailure failure_;
};

}  // namespace vornax
