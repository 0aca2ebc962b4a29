// A scratch directory for targets whose code under test reads and writes
// files in the current directory ("eelog.dat", dumps, input files found by
// name). One per process; each input starts in it emptied and leaves it again,
// so no file of one input is seen by the next and libFuzzer's own relative
// paths (corpus, artifacts) keep working between inputs.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vornax::fuzz {

class ScratchDir {
 public:
  ScratchDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vornax-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) fail("mkdtemp");
    path_ = std::filesystem::absolute(pattern).string();  // enter() works from wherever the process is
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // Empties the directory and makes it current.
  void enter() {
    home_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (home_ < 0) fail("open .");
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) std::filesystem::remove_all(entry, ec);
    if (chdir(path_.c_str()) != 0) fail("chdir");
  }
  // Back to where the process was.
  void leave() {
    if (fchdir(home_) != 0) fail("fchdir");
    close(home_);
    home_ = -1;
  }

  static void write_file(const char* name, std::string_view content) {
    FILE* f = std::fopen(name, "wb");
    if (f == nullptr) fail("fopen");
    if (!content.empty() && std::fwrite(content.data(), 1, content.size(), f) != content.size()) fail("fwrite");
    std::fclose(f);
  }

 private:
  [[noreturn]] static void fail(const char* what) {
    std::perror(what);
    std::abort();
  }

  std::string path_;
  int home_ = -1;
};

// The one scratch directory of this fuzzing process, emptied per input by its user.
inline ScratchDir& scratch() {
  static ScratchDir dir;
  return dir;
}

// libFuzzer writes a crash reproducer under the current directory unless
// -artifact_prefix says otherwise; a crash inside an input happens in the
// scratch directory, which is deleted. Called from LLVMFuzzerInitialize
// (before libFuzzer reads its flags), this adds -artifact_prefix=<start
// directory>/ when none was given.
inline void keep_artifacts_in_start_dir(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i) {
    if (std::strncmp((*argv)[i], "-artifact_prefix=", 17) == 0) return;
  }
  static std::vector<std::string> texts;
  static std::vector<char*> args;
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) == nullptr) return;
  texts.assign(*argv, *argv + *argc);
  texts.push_back(std::string("-artifact_prefix=") + cwd + "/");
  for (std::string& t : texts) args.push_back(t.data());
  args.push_back(nullptr);
  *argc = static_cast<int>(texts.size());
  *argv = args.data();
}

}  // namespace vornax::fuzz
