// Runs the utility in-process as "vornax ARGS..." on a machine, as its main
// would, with the arguments in blocks the command line may change in place.
#pragma once

#include <string>
#include <vector>

#include "app/run_sequence.h"

namespace vornax::test {

// The whole exit code (the process's is its low 8 bits).
inline int run_utility(Platform& platform, std::vector<std::string> args, const RunSettings& settings = {}) {
  args.insert(args.begin(), "vornax");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return run_program(platform, static_cast<int>(args.size()), argv.data(), settings);
}

}  // namespace vornax::test
