// Saving the machine file through the one durable-replace routine, with the
// step that failed in the message.
#include "programs/vornax-sim/machine_file/durable_write.h"

#include <cstring>

#include "files/output_file.h"
#include "files/work_dir.h"

namespace vornax::sim {
namespace {

constexpr mode_t kMachineFileMode = 0644;

[[noreturn]] void fail(const std::string& what, const std::string& path, int error) {
  throw SaveError(what + " " + path + ": " + std::strerror(error), error);
}

[[noreturn]] void fail(const OutputFailure& failure, const std::string& path, const std::string& temp) {
  switch (failure.step) {
    case OutputStep::kRemoveLeftover:
      fail("cannot remove the old temporary file", temp, failure.error);
    case OutputStep::kCreate:
    case OutputStep::kNone:
      fail("cannot create", temp, failure.error);
    case OutputStep::kWrite:
      fail("cannot write", temp, failure.error);
    case OutputStep::kFlush:
      fail("cannot flush", temp, failure.error);
    case OutputStep::kClose:
      fail("cannot close", temp, failure.error);
    case OutputStep::kRename:
      fail("cannot rename " + temp + " to", path, failure.error);
    case OutputStep::kOpenDirectory:
      fail("cannot open the directory", directory_of(path), failure.error);
    case OutputStep::kFlushDirectory:
      break;
  }
  fail("cannot flush the directory", directory_of(path), failure.error);
}

}  // namespace

std::string temporary_name(const std::string& path) { return path + ".tmp"; }

void write_file_durably(const std::string& path, const std::string& text) {
  // A temporary file a killed save left behind is ours to replace (the lock
  // says so); a link of that name is removed, never written through.
  const std::string temp = temporary_name(path);
  OutputFile file = OutputFile::replacing(path, temp, kMachineFileMode);
  if (!file.ok()) fail(file.failure(), path, temp);
  if (const OutputFailure f = file.append(text); f.error != 0) fail(f, path, temp);
  if (const OutputFailure f = file.commit(); f.error != 0) fail(f, path, temp);
}

}  // namespace vornax::sim
