// The directory a run's relative file names are resolved in: the image file,
// the address file, the log "eelog.dat" and the dumps. The programs hand the
// current directory; tests, benchmarks and fuzz targets hand a scratch
// directory of their own, so nothing changes the process's current directory.
//
// files/ stands outside the platform seam (platform/platform.h): it uses the
// host's file system directly, the same under both programs, in this directory.
//
// Names keep the form they were given in (messages show them so); only the
// system is handed the name joined to the directory.
#pragma once

#include <string>

namespace vornax {

class WorkDir {
 public:
  WorkDir() = default;  // the process's current directory
  explicit WorkDir(std::string path) : path_(path.empty() ? "." : std::move(path)) {}

  // The path the system is given for `name`: the name itself when it is
  // absolute or the directory is the current one, else the two joined.
  std::string at(const std::string& name) const;
  const std::string& path() const { return path_; }

 private:
  std::string path_ = ".";
};

// The directory a path lies in ("." for a bare name) and its last part.
std::string directory_of(const std::string& path);
std::string base_name_of(const std::string& path);

}  // namespace vornax
