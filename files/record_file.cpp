// Appending whole, durable lines to the record file under its lock.
#include "files/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "files/file_open.h"
#include "files/file_sha256.h"
#include "files/output_file.h"
#include "files/unique_fd.h"

namespace vornax {
namespace {

constexpr mode_t kRecordFileMode = 0666;  // narrowed by the process's umask
// The tail is read backwards in blocks of this size, so a long record file costs no more than the
// search for its last line feed.
constexpr size_t kTailChunk = 4096;

std::string error_text(int error) { return std::strerror(error); }

UniqueFd open_for_append(const WorkDir& dir, const std::string& path) {
  // Read too, to find a torn last line; non-blocking, so a FIFO in the file's
  // place is refused rather than waited on.
  return UniqueFd(::open(dir.at(path).c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK,
                         kRecordFileMode));
}

std::string not_plain(const struct stat& st) {
  return S_ISDIR(st.st_mode) ? "it is a directory" : "it is no plain file";
}

// The length of the file up to and including its last line feed.
off_t whole_lines_end(int fd, off_t size) {
  std::array<char, kTailChunk> chunk;
  off_t end = size;
  while (end > 0) {
    const off_t start = end > static_cast<off_t>(chunk.size()) ? end - static_cast<off_t>(chunk.size()) : 0;
    const ssize_t got = ::pread(fd, chunk.data(), static_cast<size_t>(end - start), start);
    // Returning the full size makes cut_torn_tail see nothing to cut, so a failed read never costs
    // a record.
    if (got <= 0) return size;  // cannot tell: leave the file as it is
    for (ssize_t i = got; i > 0; --i)
      if (chunk[static_cast<size_t>(i - 1)] == '\n') return start + i;
    end = start;
  }
  // No line feed anywhere: the whole content is one torn line, and the caller cuts the file to
  // nothing.
  return 0;
}

// Part of a line at the end, left by a station that crashed while writing it, goes.
int cut_torn_tail(int fd, off_t size) {
  if (size == 0) return 0;
  const off_t whole = whole_lines_end(fd, size);
  if (whole == size) return 0;
  return ::ftruncate(fd, whole) == 0 ? 0 : errno;
}

// write may take only part of the text, so the loop goes on from the first byte not yet taken; a
// signal before any byte was written just repeats the call. Returns 0 or the errno. After an error
// part of the line may stand in the file, which the next append cuts off.
int write_whole(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return errno;
    done += static_cast<size_t>(wrote);
  }
  return 0;
}

int sync_directory(const WorkDir& dir, const std::string& path) {
  return flush_directory(dir.at(directory_of(path))).error;
}

// The order matters: a refused lock file and a timeout are told apart first, and only what is left
// is explained by the lock's errno.
std::string lock_failure(const PoolLock& lock, const std::string& path, const PoolLockWait& wait) {
  const std::string lock_path = PoolLock::lock_name(path);
  if (!lock.refusal().empty()) return "its lock file " + lock_path + " is " + lock.refusal() + ", not a plain file";
  if (lock.timed_out()) return "another station held its lock " + lock_path + " for more than " + wait_text(wait.limit);
  return "its lock file " + lock_path + " cannot be locked: " + error_text(lock.error());
}

}  // namespace

std::string append_record_line(const WorkDir& dir, const std::string& path, const std::string& line,
                               const PoolLockWait& wait) {
  // The lock is declared before the descriptor, so it is destroyed after it: measuring, cutting,
  // writing and flushing all happen while it is held.
  const PoolLock lock(dir, PoolLock::lock_name(path), wait);
  if (!lock.held()) return lock_failure(lock, path, wait);
  const UniqueFd fd = open_for_append(dir, path);
  if (!fd.valid()) return error_text(errno);
  struct stat st {};
  // The size is taken under the lock, so no other station that keeps to the lock can append
  // between this and the cut.
  if (::fstat(fd.get(), &st) != 0) return error_text(errno);
  if (!S_ISREG(st.st_mode)) return not_plain(st);
  if (const int error = cut_torn_tail(fd.get(), st.st_size); error != 0) return std::string("its torn last line cannot be cut off: ").append(error_text(error));
  // O_APPEND puts the line at the file's end as it is after the cut, so no seek is needed.
  if (const int error = write_whole(fd.get(), line); error != 0) return error_text(error);
  if (::fsync(fd.get()) != 0) return std::string("it cannot be flushed to the disk: ").append(error_text(errno));
  // A size of 0 stands for a new file. Whether this call created it would be the wrong test, since
  // check_writable may have created it, still empty, earlier in the run.
  if (st.st_size == 0) {
    if (const int error = sync_directory(dir, path); error != 0)
      return std::string("its directory cannot be flushed to the disk: ").append(error_text(error));
  }
  return "";
}

// The source holds references to the calendar and the console, so both must outlive this object.
RecordFile::RecordFile(WorkDir dir, std::string path, RecordSource source)
    : dir_(std::move(dir)), path_(std::move(path)), source_(std::move(source)) {}

// Takes no lock and writes nothing, so it neither waits for another station nor touches a torn
// line. A missing file is left behind empty.
std::string RecordFile::check_writable() const {
  const UniqueFd fd = open_for_append(dir_, path_);
  if (!fd.valid()) return error_text(errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return error_text(errno);
  return S_ISREG(st.st_mode) ? "" : not_plain(st);
}

// Built anew for each line, so the time is that of the line and not of the run's start.
RecordHeader RecordFile::header() {
  return RecordHeader{iso_time_text(source_.calendar.now()), source_.host, source_.program, source_.version,
                      static_cast<long>(::getpid())};
}

// A failed hash is kept as well: an empty result is found in the map like any other, and the file
// is not read again. An image changed during the run keeps its first sum.
std::optional<std::string> RecordFile::image_sha256(const std::string& name) {
  const auto known = image_sums_.find(name);
  if (known != image_sums_.end()) return known->second;
  return image_sums_[name] = file_sha256(dir_, name);
}

// A failure is noted on the console and remembered in failed_, which nothing here resets, so a
// later line that succeeds does not hide it.
bool RecordFile::append(const std::string& line, const std::string& what) {
  const std::string error = append_record_line(dir_, path_, line, PoolLockWait{kPoolLockWaitLimit, &source_.notes});
  if (error.empty()) return true;
  failed_ = true;
  source_.notes.note("\n" + source_.program + ": " + what + " could not be written to the record file " + path_ +
                     ": " + error + ". Make the file and its directory writable, and run again to record it.\n");
  return false;
}

// The utility finds its input files ignoring case, and upper-cases the names
// it is given: the record names the file it read, as it is on the disk.
void RecordFile::board_done(const BoardRecord& given) {
  BoardRecord board = given;
  if (board.image) board.image = resolve_input_name(dir_, *board.image).value_or(*board.image);
  if (board.verify) board.verify->image = resolve_input_name(dir_, board.verify->image).value_or(board.verify->image);
  if (board.address && !board.address->command_line)
    board.address->file = resolve_input_name(dir_, board.address->file).value_or(board.address->file);
  BoardExtras extras;
  // The function may be unset, and calling an empty std::function throws; the interface then stays
  // empty and is written as null.
  if (source_.interface_of) extras.interface = source_.interface_of(board);
  if (board.image) extras.image_sha256 = image_sha256(*board.image);
  if (board.verify) extras.verify_sha256 = image_sha256(board.verify->image);
  // Counted before the append, so the closing record's count includes a board whose own record
  // could not be written.
  ++boards_;
  append(board_record_line(header(), board, extras), std::string("adapter ").append(std::to_string(board.adapter)).append("'s record"));
}

bool RecordFile::run_end(int exit_code) {
  return append(run_end_line(header(), boards_, exit_code), "the run's closing record");
}

}  // namespace vornax
