// Opening input files by exact name or by the one name that matches ignoring case.
#include "files/file_open.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

namespace vornax {
namespace {

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The one entry of the directory whose name equals part ignoring case; when
// there is none, or more than one, `why` says so.
std::optional<std::string> unique_match(const std::string& directory, std::string_view part, std::string& why) {
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) {
    why = std::strerror(errno);
    return std::nullopt;
  }
  std::optional<std::string> found;
  int matches = 0;
  // The scan runs to the end instead of stopping at the first match, because a second match must
  // turn the result into a refusal.
  while (const dirent* entry = readdir(dir)) {
    const std::string_view entry_name = entry->d_name;
    if (entry_name == "." || entry_name == "..") continue;
    if (same_name_ignoring_case(entry_name, part)) {
      ++matches;
      found = std::string(entry_name);
    }
  }
  closedir(dir);
  if (matches == 0) why = std::string(std::strerror(ENOENT)) + ", in any letter case";
  if (matches > 1)
    why = std::to_string(matches) + " names in its directory match \"" + std::string(part) +
          "\" ignoring case; rename all but one";
  if (matches != 1) return std::nullopt;
  return found;
}

// Returns a fresh InputFile without an open descriptor and with nothing left to read. Callers may
// assign it over the very file whose name they pass, since the name is copied before the
// assignment happens.
InputFile refused(const std::string& name, InputRefusal refusal, std::string why) {
  InputFile file;
  file.name = name;
  file.refusal = refusal;
  file.why = std::move(why);
  return file;
}

const char* file_kind(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISDIR(mode)) return "a directory";
  return "a special file";
}

InputFile refused_not_regular(const std::string& name, mode_t mode) {
  return refused(name, InputRefusal::kNotRegular,
                std::string("it is ") + file_kind(mode) + ", not a regular file; name the file itself");
}

}  // namespace

// Bytes outside a to z must match exactly, so accented letters in a multi-byte encoding are not
// folded. Comparing the sizes first keeps b[i] in range.
bool same_name_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return true;
}

// Walks the path from left to right, settling each part before looking into it. If "img/board.eep"
// exists, "IMG/Board.EEP" resolves first to "img" and then to "img/board.eep". An exact name wins
// at each step, even when other spellings lie beside it.
std::optional<std::string> resolve_input_name(const WorkDir& dir, const std::string& name, std::string* why) {
  std::string unused;
  std::string& reason = why != nullptr ? *why : unused;
  if (name.empty()) {
    reason = std::strerror(ENOENT);
    return std::nullopt;
  }
  std::string resolved = name.front() == '/' ? "/" : "";
  size_t pos = 0;
  bool first = true;
  while (pos < name.size()) {
    size_t slash = name.find('/', pos);
    if (slash == std::string::npos) slash = name.size();
    const std::string_view part = std::string_view(name).substr(pos, slash - pos);
    pos = slash + 1;
    if (part.empty()) continue;  // a leading or doubled slash
    // A path that starts at the root already ends in a slash, so none is added there.
    if (!first && resolved.back() != '/') resolved += '/';
    first = false;

    const std::string exact = resolved + std::string(part);
    struct stat st {};
    // lstat does not follow links, so a dangling link still counts as an exact name; the later
    // stat then reports it as not found. The names "." and ".." are accepted without a lookup, as
    // unique_match skips them.
    if (part == "." || part == ".." || lstat(dir.at(exact).c_str(), &st) == 0) {
      resolved = exact;
      continue;
    }
    if (errno != ENOENT) {  // e.g. a file used as a directory
      reason = std::strerror(errno);
      return std::nullopt;
    }
    // Nothing resolved yet means a relative name, whose first part is looked up in the run's own
    // directory.
    const auto match = unique_match(dir.at(resolved.empty() ? "." : resolved), part, reason);
    if (!match) return std::nullopt;
    resolved += *match;
  }
  if (resolved.empty()) {
    reason = std::strerror(ENOENT);
    return std::nullopt;
  }
  return resolved;
}

InputFile open_input_file(const WorkDir& dir, const std::string& name, uint64_t max_bytes) {
  std::string why;
  const auto resolved = resolve_input_name(dir, name, &why);
  if (!resolved) return refused(name, InputRefusal::kNotFound, why);
  const std::string path = dir.at(*resolved);

  // Look before opening: opening a device can act on it (a tape rewinds).
  struct stat st {};
  // stat follows links: a link to a regular file passes, while one to a device is refused by its
  // target's type.
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return refused(name, InputRefusal::kNotFound, std::strerror(errno));
    return refused(name, InputRefusal::kReadError, std::strerror(errno));
  }
  if (!S_ISREG(st.st_mode)) return refused_not_regular(name, st.st_mode);

  // O_NONBLOCK: should a FIFO take the name's place after the look, opening it still never waits.
  InputFile file;
  file.name = name;
  file.fd = UniqueFd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.fd.valid()) return refused(name, InputRefusal::kReadError, std::strerror(errno));
  // Type and size are taken again from the descriptor, because the name may have come to mean
  // another file since the first look. What is checked here is the file that will be read.
  if (::fstat(file.fd.get(), &st) != 0) return refused(name, InputRefusal::kReadError, std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return refused_not_regular(name, st.st_mode);

  const auto size = static_cast<uint64_t>(st.st_size);
  // A file of exactly max_bytes is still accepted.
  if (size > max_bytes) {
    return refused(name, InputRefusal::kTooLarge,
                  "it holds " + std::to_string(size) + " bytes, more than the " + std::to_string(max_bytes) +
                      " bytes allowed for it; check that the right file is named");
  }
  // size stays fixed so that rewind_input can restore left, which counts down as chunks are read.
  file.size = size;
  file.left = size;
  return file;
}

ssize_t read_input_chunk(InputFile& file, char* buffer, size_t capacity) {
  // The minimum is taken in 64 bits, before narrowing, so a large remainder is not truncated where
  // size_t is smaller. With 100 bytes left and a capacity of 4096, 100 are requested.
  const size_t wanted = static_cast<size_t>(std::min<uint64_t>(capacity, file.left));
  if (wanted == 0) return 0;
  ssize_t n = 0;
  // A signal that arrives before any byte is read makes read fail with EINTR, which is no error of
  // the file, so the call is repeated.
  do {
    n = ::read(file.fd.get(), buffer, wanted);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    file = refused(file.name, InputRefusal::kReadError, std::strerror(errno));
    return -1;
  }
  // A file cut short while it was read simply ends sooner.
  file.left = n == 0 ? 0 : file.left - static_cast<uint64_t>(n);
  return n;
}

bool rewind_input(InputFile& file) {
  if (::lseek(file.fd.get(), 0, SEEK_SET) != 0) {
    file = refused(file.name, InputRefusal::kReadError, std::strerror(errno));
    return false;
  }
  // Restores the size at opening, not the present one, so a second pass never reads further than
  // the first was allowed to, even if the file has grown. It also undoes the zero set when a pass
  // ended early.
  file.left = file.size;
  return true;
}

bool same_file(const InputFile& a, const InputFile& b) {
  struct stat sa {}, sb {};
  if (::fstat(a.fd.get(), &sa) != 0 || ::fstat(b.fd.get(), &sb) != 0) return false;
  // Inode numbers are unique only within one file system, so the device must match as well.
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool read_input_file(const WorkDir& dir, const std::string& name, uint64_t max_bytes, std::string& content,
                     std::string* why) {
  content.clear();
  InputFile file = open_input_file(dir, name, max_bytes);
  // One buffer of the file's size: memory stays at the size of the file.
  content.resize(static_cast<size_t>(file.left));
  size_t done = 0;
  while (file.refusal == InputRefusal::kNone) {
    // The room left in the buffer and file.left shrink together, so once the buffer is full the
    // next call returns 0 and the loop ends.
    const ssize_t n = read_input_chunk(file, content.data() + done, content.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // Both the end of the file and a failure leave the loop; only the refusal tells them apart. A
  // file refused at opening never enters the loop and arrives here directly.
  if (file.refusal != InputRefusal::kNone) {
    if (why != nullptr) *why = file.why;
    content.clear();
    return false;
  }
  // Cuts off the unfilled tail when the file turned out shorter than its size at opening.
  content.resize(done);
  return true;
}

}  // namespace vornax
