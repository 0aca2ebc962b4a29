// Opening input files by exact name or by the one name that matches ignoring case.
#include "files/file_open.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace vornax {
namespace {

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return true;
}

// The one entry of the directory whose name equals part ignoring case.
std::optional<std::string> unique_match(const std::string& directory, std::string_view part) {
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> found;
  int matches = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view entry_name = entry->d_name;
    if (entry_name == "." || entry_name == "..") continue;
    if (same_ignoring_case(entry_name, part)) {
      ++matches;
      found = std::string(entry_name);
    }
  }
  closedir(dir);
  if (matches != 1) return std::nullopt;
  return found;
}

}  // namespace

std::optional<std::string> resolve_input_name(const std::string& name) {
  if (name.empty()) return std::nullopt;
  std::string resolved = name.front() == '/' ? "/" : "";
  size_t pos = 0;
  bool first = true;
  while (pos < name.size()) {
    size_t slash = name.find('/', pos);
    if (slash == std::string::npos) slash = name.size();
    const std::string_view part = std::string_view(name).substr(pos, slash - pos);
    pos = slash + 1;
    if (part.empty()) continue;  // a leading or doubled slash
    if (!first && resolved.back() != '/') resolved += '/';
    first = false;

    const std::string exact = resolved + std::string(part);
    struct stat st {};
    if (part == "." || part == ".." || lstat(exact.c_str(), &st) == 0) {
      resolved = exact;
      continue;
    }
    if (errno != ENOENT) return std::nullopt;  // e.g. a file used as a directory
    const auto match = unique_match(resolved.empty() ? "." : resolved, part);
    if (!match) return std::nullopt;
    resolved += *match;
  }
  if (resolved.empty()) return std::nullopt;
  return resolved;
}

bool read_input_file(const std::string& name, std::string& content) {
  content.clear();
  const auto path = resolve_input_name(name);
  if (!path) return false;
  const int fd = open(path->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  char buffer[4096];
  while (ok) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      content.append(buffer, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      ok = false;
    }
  }
  close(fd);
  if (!ok) content.clear();
  return ok;
}

}  // namespace vornax
