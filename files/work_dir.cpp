// Joining names to the run's directory, and taking paths apart.
#include "files/work_dir.h"

namespace vornax {

std::string WorkDir::at(const std::string& name) const {
  if (path_ == "." || (!name.empty() && name.front() == '/')) return name;
  std::string joined = path_;
  // The path is never empty here, since the constructor turns "" into ".", so back() has a
  // character to read.
  if (joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // For "/eelog.dat" the part before the slash is empty, so the root is named outright.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string base_name_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace vornax
