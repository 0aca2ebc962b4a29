// Formatting and writing the dump file.
#include "files/dump_text.h"

#include <unistd.h>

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

DumpWriteOutcome write_dump_file(const std::string& path, std::string_view text,
                                 const std::function<void()>& on_created) {
  const NewFile file = create_new_file(path);
  if (file.fd < 0) {
    return file.error == EEXIST ? DumpWriteOutcome::kExists : DumpWriteOutcome::kAccessError;
  }
  on_created();
  if (write_and_close(file.fd, text, false) != 0) {
    unlink(path.c_str());
    return DumpWriteOutcome::kAccessError;
  }
  return DumpWriteOutcome::kWritten;
}

}  // namespace vornax
