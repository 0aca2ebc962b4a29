// A scratch directory of one test, benchmark or fuzzing process: made fresh
// under $TMPDIR (or a base directory given), handed to the code under test as
// its run's directory, and removed with everything in it at the end. The
// process's current directory stays where it is.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "files/work_dir.h"

namespace vornax::test {

// A file's bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

class ScratchDir {
 public:
  // Under $TMPDIR (else /tmp), or under `base` when one is given.
  explicit ScratchDir(const std::string& base = "");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The directory as the code under test is handed it; names stay relative.
  WorkDir work_dir() const { return WorkDir(path_.string()); }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  std::string at(const std::string& name) const { return (path_ / name).string(); }

  void write(const std::string& name, const std::string& bytes) const { write_file(path_ / name, bytes); }
  std::string read(const std::string& name) const { return read_file(path_ / name); }
  // Whether the name is there at all, a dangling link included.
  bool exists(const std::string& name) const;
  void make_dir(const std::string& name) const { std::filesystem::create_directories(path_ / name); }

  // Every name in the directory (no leftovers such as temporary files).
  std::set<std::string> names() const;
  // Every file the directory holds, by name.
  std::map<std::string, std::string> files() const;
  // Removes everything in it; the directory stays.
  void empty() const;

 private:
  std::filesystem::path path_;
};

}  // namespace vornax::test
