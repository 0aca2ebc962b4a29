// The scratch directory and the whole-file reads and writes of the tests.
#include "tests/support/scratch_dir.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace vornax::test {

// Gives a test its own directory and moves whole files in and out of it as strings. The
// constructor makes the directory and keeps its absolute path, the other methods work from that
// path, and the destructor removes the tree. Binary mode keeps line ends such as CR LF unchanged
// both ways.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

ScratchDir::ScratchDir(const std::string& base) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string parent = !base.empty() ? base : tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  std::string pattern = (std::filesystem::absolute(parent) / "vornax-scratch-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so pattern holds the real path only
  // after it succeeds.
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror(pattern.c_str());
    std::abort();
  }
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

bool ScratchDir::exists(const std::string& name) const {
  struct stat st {};
  // lstat looks at a link itself, where stat would follow it and miss a dangling one.
  return lstat(at(name).c_str(), &st) == 0;
}

std::set<std::string> ScratchDir::names() const {
  std::set<std::string> all;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) all.insert(entry.path().filename().string());
  return all;
}

std::map<std::string, std::string> ScratchDir::files() const {
  std::map<std::string, std::string> all;
  for (const auto& entry : std::filesystem::directory_iterator(path_))
    all[entry.path().filename().string()] = read_file(entry.path());
  return all;
}

void ScratchDir::empty() const {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) std::filesystem::remove_all(entry, ignored);
}

}  // namespace vornax::test
