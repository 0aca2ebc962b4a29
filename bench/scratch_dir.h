// A scratch directory made current for one benchmark, removed afterwards.
#pragma once

#include <unistd.h>

#include <filesystem>

namespace vornax::bench {

struct Scratch {
  Scratch() {
    char pattern[] = "/tmp/vornax-bench-XXXXXX";
    path = mkdtemp(pattern);
    old = std::filesystem::current_path();
    std::filesystem::current_path(path);
  }
  ~Scratch() {
    std::filesystem::current_path(old);
    std::filesystem::remove_all(path);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  std::filesystem::path path, old;
};

}  // namespace vornax::bench
