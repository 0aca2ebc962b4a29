// A scratch directory for targets whose code under test reads and writes
// files in its run's directory ("eelog.dat", dumps, input files found by
// name). One per process, handed to the code under test as that directory
// and emptied before each input, so no file of one input is seen by the next.
// The process's current directory stays where it was started, so libFuzzer's
// own relative paths (corpus, artifacts) keep working.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "files/work_dir.h"

namespace vornax::fuzz {

class ScratchDir {
 public:
  ScratchDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vornax-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) fail("mkdtemp");
    path_ = std::filesystem::absolute(pattern).string();
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // Removes everything an earlier input left.
  void empty() const {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) std::filesystem::remove_all(entry, ec);
  }

  const std::string& path() const { return path_; }
  WorkDir work_dir() const { return WorkDir(path_); }
  std::string at(std::string_view name) const { return path_ + "/" + std::string(name); }

  void write_file(std::string_view name, std::string_view content) const {
    FILE* f = std::fopen(at(name).c_str(), "wb");
    if (f == nullptr) fail("fopen");
    if (!content.empty() && std::fwrite(content.data(), 1, content.size(), f) != content.size()) fail("fwrite");
    std::fclose(f);
  }
  // The file's bytes; empty when it cannot be read.
  std::string read_file(std::string_view name) const {
    std::ifstream in(at(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  [[noreturn]] static void fail(const char* what) {
    std::perror(what);
    std::abort();
  }

  std::string path_;
};

// The one scratch directory of this fuzzing process, emptied per input by its user.
inline ScratchDir& scratch() {
  static ScratchDir dir;
  return dir;
}

}  // namespace vornax::fuzz
