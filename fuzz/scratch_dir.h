// The one scratch directory of a fuzzing process, for targets whose code under
// test reads and writes files in its run's directory ("eelog.dat", dumps,
// input files found by name): handed to the code under test as that directory
// and emptied by its user before each input, so no file of one input is seen
// by the next. The process's current directory stays where it was started, so
// libFuzzer's own relative paths (corpus, artifacts) keep working.
#pragma once

#include "tests/support/scratch_dir.h"

namespace vornax::fuzz {

inline test::ScratchDir& scratch() {
  static test::ScratchDir dir;
  return dir;
}

}  // namespace vornax::fuzz
