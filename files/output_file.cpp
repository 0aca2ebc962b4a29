// Writing a file beside its target and renaming it over, or creating it anew.
#include "files/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "files/work_dir.h"

namespace vornax {
namespace {

// fsync's answer; a file system that cannot sync (EINVAL) has nothing to flush.
int flush_error(int fd) { return ::fsync(fd) != 0 && errno != EINVAL ? errno : 0; }

}  // namespace

// The temporary must lie on the target's file system, because a rename cannot cross to another.
OutputFile OutputFile::replacing(std::string target, std::string temporary, mode_t mode) {
  return OutputFile(std::move(target), std::move(temporary), true, true, mode);
}

OutputFile OutputFile::creating(std::string target, Flush flush, mode_t mode) {
  return OutputFile(std::move(target), {}, false, flush == Flush::kToDisk, mode);
}

OutputFile::OutputFile(std::string target, std::string temporary, bool replacing, bool flush, mode_t mode)
    : target_(std::move(target)), temporary_(std::move(temporary)), replacing_(replacing), flush_(flush) {
  const std::string& path = written_path();
  // The leftover has to go before the open, where O_EXCL would fail on it with EEXIST; finding
  // none (ENOENT) is the normal case.
  if (replacing_ && ::unlink(path.c_str()) != 0 && errno != ENOENT) {
    fail(errno, OutputStep::kRemoveLeftover);
    return;
  }
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    fail(errno, OutputStep::kCreate);
    return;
  }
  fd_ = UniqueFd(fd);
  // Set only once the exclusive open has succeeded, so the destructor cannot remove a file that
  // was already there.
  created_ = true;
}

OutputFile::~OutputFile() {
  fd_.reset();
  if (created_ && !done_) ::unlink(written_path().c_str());
}

// Keeps the first failure for failure() but returns the current one, so a later error does not
// hide the original cause.
OutputFailure OutputFile::fail(int error, OutputStep step) {
  if (failure_.error == 0) failure_ = {error, step};
  return {error, step};
}

OutputFailure OutputFile::append(std::string_view bytes) {
  if (!fd_.valid()) return fail(EBADF, OutputStep::kWrite);
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno, OutputStep::kWrite);
    if (n == 0) return fail(EIO, OutputStep::kWrite);  // no progress: give up rather than spin
    // A write may take only part of the bytes: after 3 of 10, the loop goes on with the other 7.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

OutputFailure OutputFile::finish() {
  if (!fd_.valid()) return fail(EBADF, OutputStep::kClose);
  if (flush_) {
    if (const int error = flush_error(fd_.get()); error != 0) return fail(error, OutputStep::kFlush);
  }
  // The descriptor is released before the close, so fd_ cannot close it a second time, and a later
  // append gets EBADF.
  if (::close(fd_.release()) != 0 && errno != EINTR) return fail(errno, OutputStep::kClose);
  // When replacing, the file stays unfinished until the rename, so the destructor still removes
  // the temporary if replace() fails or is not called.
  if (!replacing_) done_ = true;
  return {};
}

OutputFailure OutputFile::replace() {
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) return fail(errno, OutputStep::kRename);
  done_ = true;
  return {};
}

OutputFailure flush_directory(const std::string& directory) {
  const UniqueFd dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) return {errno, OutputStep::kOpenDirectory};
  if (const int error = flush_error(dir.get()); error != 0) return {error, OutputStep::kFlushDirectory};
  return {};
}

// Runs after done_ is set, so a failure here is reported but the new file stays in place.
OutputFailure OutputFile::make_durable() {
  if (const OutputFailure f = flush_directory(directory_of(target_)); f.error != 0) return fail(f.error, f.step);
  return {};
}

// The data is flushed before the rename and the directory after it, so the name does not reach the
// new file ahead of its contents.
OutputFailure OutputFile::commit() {
  if (const OutputFailure f = finish(); f.error != 0) return f;
  if (replacing_) {
    if (const OutputFailure f = replace(); f.error != 0) return f;
  }
  if (replacing_ || flush_) return make_durable();
  return {};
}

}  // namespace vornax
