// Formatting and writing the dump file.
#include "files/dump_text.h"

#include <cerrno>
#include <cstdio>

#include "files/dos_text.h"
#include "files/output_file.h"

namespace vornax {

std::string format_dump_text(const uint16_t* words, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    char field[8];
    std::snprintf(field, sizeof field, "%04X ", static_cast<unsigned>(words[i]));
    text += field;
    if (i % kDumpWordsPerLine == kDumpWordsPerLine - 1) text += kDosLineEnd;
  }
  return text;
}

// A dump is saved as an editor saves a text file: the system writes it to the
// disk in its own time.
DumpWriteOutcome write_dump_file(const WorkDir& dir, const std::string& path, std::string_view text,
                                 const std::function<void()>& on_created) {
  OutputFile file = OutputFile::creating(dir.at(path), Flush::kLeftToSystem);
  if (!file.ok()) return file.failure().error == EEXIST ? DumpWriteOutcome::kExists : DumpWriteOutcome::kAccessError;
  on_created();
  if (file.append(text).error != 0 || file.commit().error != 0) return DumpWriteOutcome::kAccessError;
  return DumpWriteOutcome::kWritten;
}

}  // namespace vornax
