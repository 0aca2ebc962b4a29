// Writing the new log beside the old one and putting it in place durably.
#include "files/temp_log.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "files/output_file.h"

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

}  // namespace

TempLog::TempLog(std::string log_path) : log_path_(std::move(log_path)) {
  temp_path_ = in_directory(directory_of(log_path_),
                            temp_prefix(log_path_) + std::to_string(::getpid()) + std::string(kTempSuffix));
  const NewFile file = create_new_file(temp_path_);
  if (file.fd < 0) {
    temp_path_.clear();  // not ours to remove
    failure_ = {file.error, "write"};
    return;
  }
  fd_ = UniqueFd(file.fd);
}

TempLog::~TempLog() {
  fd_.reset();
  if (!renamed_ && !temp_path_.empty()) ::unlink(temp_path_.c_str());
}

LogStepFailure TempLog::fail(int error, const char* step) {
  failure_ = {error, step};
  return failure_;
}

LogStepFailure TempLog::append(std::string_view bytes) {
  if (const int error = write_all(fd_.get(), bytes); error != 0) return fail(error, "write");
  return {};
}

LogStepFailure TempLog::finish() {
  if (const int error = write_and_close(fd_.release(), {}, true); error != 0) return fail(error, "write");
  return {};
}

LogStepFailure TempLog::replace_log() {
  if (std::rename(temp_path_.c_str(), log_path_.c_str()) != 0) return fail(errno, "replace");
  renamed_ = true;
  return {};
}

LogStepFailure TempLog::make_durable() {
  if (const int error = flush_directory(directory_of(log_path_)); error != 0) {
    return fail(error, "flush the directory of");
  }
  return {};
}

int remove_stale_temp_logs(const std::string& log_path, std::FILE* notes) {
  const std::string directory = directory_of(log_path);
  const std::string prefix = temp_prefix(log_path);
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return 0;  // the step after this one reports what is wrong
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (!is_temp_of(entry->d_name, prefix)) continue;
    const std::string path = in_directory(directory, entry->d_name);
    if (::unlink(path.c_str()) != 0) continue;
    ++removed;
    if (notes != nullptr) {
      std::fprintf(notes, "%s: removed %s, the unfinished log of a station that was stopped\n",
                   program_invocation_short_name, path.c_str());
    }
  }
  ::closedir(dir);
  return removed;
}

}  // namespace vornax
