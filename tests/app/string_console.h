// A console that keeps everything written to it and notes where the program
// waited for a key, for comparing screen output byte for byte.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace vornax::test {

class StringConsole : public Console {
 public:
  void write(std::string_view text) override { output.append(text); }
  void clear_screen() override { ++clears; }
  bool key_available() override { return false; }
  void read_key() override { key_waits.push_back(output.size()); }
  void note(std::string_view text) override { notes.append(text); }

  std::string output;
  std::string notes;  // our own notes, which a host console sends to standard error
  std::vector<size_t> key_waits;  // output length at each key wait
  int clears = 0;
};

}  // namespace vornax::test
