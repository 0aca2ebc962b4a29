// Writing the new log beside the old one and putting it in place durably.
#include "files/temp_log.h"

#include <dirent.h>
#include <unistd.h>

namespace vornax {
namespace {

constexpr std::string_view kTempSuffix = ".tmp";

// ".eelog.dat." : a hidden name, never equal to the log's even ignoring case.
// Built by appending: GCC 12 at -O3 takes "." + name + "." for an overlapping
// copy (a false -Wrestrict) and stops the Release build.
std::string temp_prefix(const std::string& log_path) {
  std::string prefix = ".";
  prefix += base_name_of(log_path);
  prefix += '.';
  return prefix;
}

bool is_temp_of(std::string_view name, std::string_view prefix) {
  return name.size() > prefix.size() + kTempSuffix.size() && name.substr(0, prefix.size()) == prefix &&
         name.substr(name.size() - kTempSuffix.size()) == kTempSuffix;
}

std::string in_directory(const std::string& directory, const std::string& name) {
  return directory == "." ? name : directory + "/" + name;
}

std::string temp_path(const std::string& log_path) {
  std::string name = temp_prefix(log_path);
  name += std::to_string(::getpid());
  name += kTempSuffix;
  return in_directory(directory_of(log_path), name);
}

// The log's wording of the step that failed.
LogStepFailure log_step(const OutputFailure& failure) {
  switch (failure.step) {
    case OutputStep::kRename:
      return {failure.error, "replace"};
    case OutputStep::kOpenDirectory:
    case OutputStep::kFlushDirectory:
      return {failure.error, "flush the directory of"};
    default:
      return {failure.error, failure.error == 0 ? "" : "write"};
  }
}

}  // namespace

TempLog::TempLog(const WorkDir& dir, const std::string& log_path)
    : file_(OutputFile::replacing(dir.at(log_path), dir.at(temp_path(log_path)))) {}

LogStepFailure TempLog::created() const { return log_step(file_.failure()); }

LogStepFailure TempLog::append(std::string_view bytes) { return log_step(file_.append(bytes)); }

LogStepFailure TempLog::finish() { return log_step(file_.finish()); }

LogStepFailure TempLog::replace_log() { return log_step(file_.replace()); }

LogStepFailure TempLog::make_durable() { return log_step(file_.make_durable()); }

int remove_stale_temp_logs(const WorkDir& dir, const std::string& log_path, Console* notes) {
  const std::string directory = directory_of(log_path);
  const std::string prefix = temp_prefix(log_path);
  DIR* entries = ::opendir(dir.at(directory).c_str());
  if (entries == nullptr) return 0;  // the step after this one reports what is wrong
  int removed = 0;
  while (const dirent* entry = ::readdir(entries)) {
    if (!is_temp_of(entry->d_name, prefix)) continue;
    const std::string path = in_directory(directory, entry->d_name);
    if (::unlink(dir.at(path).c_str()) != 0) continue;
    ++removed;
    if (notes != nullptr)
      notes->note("vornax: removed " + path + ", the unfinished log of a station that was stopped\n");
  }
  ::closedir(entries);
  return removed;
}

}  // namespace vornax
