// Opening input files (the image file and the address file) for reading only.
//
// Names are matched the way the disk operating system matches them, ignoring
// letter case, because the command line upper-cases some file names: each part
// of the path is taken by its exact name, or else by the one name in its
// directory that equals it ignoring case. No such name, or two or more, and the
// file cannot be opened.
//
// Only regular files are read. A FIFO, a device or a socket is refused at once
// without waiting on it (a FIFO with no writer would block a run forever, a
// link to /dev/zero never ends), and so is a file larger than its kind may be.
// Reading stops at the size the file had when it was opened, so a file that
// keeps growing cannot keep a run reading.
//
// Like all of files/, this uses the host's file system directly: names are
// resolved in the run's directory (files/work_dir.h).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "files/unique_fd.h"
#include "files/work_dir.h"

namespace vornax {

enum class InputRefusal {
  kNone,        // open, and a regular file
  kNotFound,    // no such name, nor exactly one matching it ignoring case
  kNotRegular,  // a FIFO, device, socket or directory
  kTooLarge,    // larger than the limit for its kind
  kReadError,   // the system refused to open or read it
};

struct InputFile {
  std::string name;     // as the command line gave it
  UniqueFd fd;          // open for reading when refusal is kNone
  uint64_t size = 0;    // the size at opening: reading stops there
  uint64_t left = 0;    // bytes still to read
  InputRefusal refusal = InputRefusal::kNone;
  std::string why;      // for the note on standard error (e.g. "No such file or directory"); empty for kNone
};

// Whether two names are the same ignoring the case of ASCII letters.
bool same_name_ignoring_case(std::string_view a, std::string_view b);

// The name under which the file lies in `dir` (in the form `name` has); nullopt
// when there is none, and then `why` (when given) says why, as InputFile::why does.
std::optional<std::string> resolve_input_name(const WorkDir& dir, const std::string& name, std::string* why = nullptr);

InputFile open_input_file(const WorkDir& dir, const std::string& name, uint64_t max_bytes);

// Reads the next bytes, at most `capacity`; 0 at the end. -1 when reading
// fails: the file is then refused with kReadError.
ssize_t read_input_chunk(InputFile& file, char* buffer, size_t capacity);

// Back to the start, to read the file again up to its size at opening.
// False when the system refuses (the file is then refused with kReadError).
bool rewind_input(InputFile& file);

// Whether two open files are one file (also under two names, or a link).
bool same_file(const InputFile& a, const InputFile& b);

// Read the whole file. False when it cannot be opened or read; content is
// then left empty and `why` (when given) holds the reason.
bool read_input_file(const WorkDir& dir, const std::string& name, uint64_t max_bytes, std::string& content,
                     std::string* why = nullptr);

}  // namespace vornax
