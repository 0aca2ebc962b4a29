// The dump file: its text and its exclusive creation.
//
// Each word is written "%04X " (four upper-case digits and a blank), and a CR LF
// follows every eighth word, so a 64-word EEPROM gives 8 lines of 42 bytes. The
// text is a valid image file. A dump never replaces anything: a file,
// directory or link of the same name makes it fail (files/output_file.h
// creates it).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "files/work_dir.h"

namespace vornax {

inline constexpr int kDumpWordsPerLine = 8;

std::string format_dump_text(const uint16_t* words, int count);

enum class DumpWriteOutcome {
  kWritten,
  kExists,       // the name is taken; nothing touched
  kAccessError,  // cannot be created, or a write or the close failed (no file is left)
};

// Create `path` in `dir` exclusively, call on_created, then write text. A
// failed write or close removes the partial file.
DumpWriteOutcome write_dump_file(const WorkDir& dir, const std::string& path, std::string_view text,
                                 const std::function<void()>& on_created);

}  // namespace vornax
