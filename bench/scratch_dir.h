// A scratch directory for one benchmark, handed to the runs as the directory
// their files are in, and removed afterwards. The process's current directory
// stays where it is.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "files/work_dir.h"

namespace vornax::bench {

struct Scratch {
  Scratch() {
    char pattern[] = "/tmp/vornax-bench-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  std::string at(const std::string& name) const { return (path / name).string(); }
  WorkDir work_dir() const { return WorkDir(path.string()); }

  std::filesystem::path path;
};

}  // namespace vornax::bench
